#!/usr/bin/env bash
# The test command: install what is missing, configure, build and run every test.
# With a preset name as argument (asan, tsan) it runs the suite in that preset instead. As many
# tests run at once as the machine has cores.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash tools/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
