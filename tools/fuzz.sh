#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for a while from its seed corpus.
# A crash, leak or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
bash tools/setup.sh
cmake --preset fuzz
targets=()
for dir in fuzz/*/; do
  name=$(basename "$dir")
  targets+=("fuzz_$name")
done
cmake --build --preset fuzz --target "${targets[@]}"
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus=$(mktemp -d)
  cp -r "fuzz/$name/corpus/." "$corpus/"
  echo "== $target for ${seconds}s"
  "build/fuzz/bin/$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  rm -rf "$corpus"
done
