#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing (apt, as root). With the
# argument "wine" also Wine, 32- and 64-bit: the Windows builds need its stdole2.tlb (the type
# library imports it) and the Wine suite runs on it; and what the Windows packages are made with:
# wixl (the MSI installers), msitools (their tables, read by the tests), osslsigncode and openssl
# (the signing).
set -euo pipefail
packages=(cmake ninja-build ccache pkg-config g++ clang libclang-rt-14-dev clang-format-14
          libgtest-dev libgmock-dev googletest libbenchmark-dev libfftw3-dev
          g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
          libasound2-dev alsa-utils libsndfile1-dev libcli11-dev libstb-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core)
if [[ ${1:-} == wine ]]; then
  packages+=(wine wine32:i386 wine64 xvfb xauth wixl msitools osslsigncode openssl)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
if [[ ${1:-} == wine ]]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
