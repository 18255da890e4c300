#!/usr/bin/env bash
# The 32-bit Windows cross build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh wine
cmake --preset win32
cmake --build --preset win32
