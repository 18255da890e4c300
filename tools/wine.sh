#!/usr/bin/env bash
# The Windows modules, 32- and 64-bit, built with MinGW and tested under Wine (ctest label
# "wine"); then a 32-bit Debug build for the section test alone. The replay comparison reads the
# Linux build of the default preset: run tools/test.sh first. Each run of the suite makes its own
# fresh prefix in the build tree; the window test runs on a virtual X display (xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh wine
# Both built before either is tested: the 32-bit tool's case in a 64-bit prefix installs with
# the win64 build's tool.
for preset in win32 win64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
for preset in win32 win64; do
  ctest --test-dir "build/$preset/tests/windows" -L wine --output-on-failure
done
# Unoptimised code must keep the real-time path in its section too; only the section test runs on it.
cmake --preset win32-debug
cmake --build --preset win32-debug
ctest --test-dir build/win32-debug/tests/windows -R '^wine\.pe_layout$' --output-on-failure
