#!/usr/bin/env bash
# The Windows modules, 32- and 64-bit, built with MinGW and tested under Wine (ctest label
# "wine"). With the argument "setup" it only installs what is missing: the Windows build itself
# needs Wine, whose stdole2.tlb the type library imports. The replay comparison reads the Linux
# build of the default preset: run tools/test.sh first. Each run of the suite makes its own
# fresh prefix in the build tree; the window test runs on a virtual X display (xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

missing=()
for p in wine wine32:i386 wine64 xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
[[ ${1:-} == setup ]] && exit 0

for preset in win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --test-dir "build/$preset/tests/windows" -L wine --output-on-failure
done
