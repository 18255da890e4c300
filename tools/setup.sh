#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing (apt, as root).
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libfftw3-dev
          g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
          pkgconf libsndfile1-dev libcli11-dev libstb-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
