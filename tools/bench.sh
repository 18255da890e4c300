#!/usr/bin/env bash
# Builds the benchmarks of the release preset, with what they need, and runs each benchmark
# program (every build/release/bin/*_bench). Arguments go to every benchmark; CI passes
# --benchmark_min_time=0.01 for one short run of each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release
cmake --build --preset release
for benchmark in build/release/bin/*_bench; do
  echo "== $benchmark"
  "$benchmark" "$@"
done
