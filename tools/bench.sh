#!/usr/bin/env bash
# Builds every target of the release preset and runs each benchmark program, bench/NAME/ giving
# build/release/bin/NAME_bench. Arguments go to every benchmark; CI passes
# --benchmark_min_time=0.01 for one short run of each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release
cmake --build --preset release
for dir in bench/*/; do
  benchmark="build/release/bin/$(basename "$dir")_bench"
  echo "== $benchmark"
  "$benchmark" "$@"
done
