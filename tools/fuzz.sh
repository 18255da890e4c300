#!/usr/bin/env bash
# Builds the fuzz targets of the fuzz preset (clang, libFuzzer) and runs each fuzz target for a while
# from its seed corpus. A crash, leak or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
bash tools/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz
for dir in fuzz/*/; do
  name=$(basename "$dir")
  target=fuzz_$name
  corpus=$(mktemp -d)
  cp -r "fuzz/$name/corpus/." "$corpus/"
  log="build/fuzz/$target.log"
  echo "== $target for ${seconds}s (log: $log)"
  if ! "build/fuzz/bin/$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" > "$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log"
  rm -rf "$corpus"
done
