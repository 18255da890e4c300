#!/usr/bin/env bash
# The main job: install what is missing, build the release preset, and run apo-host on the
# generated sweep, writing the processed audio, the records and the picture into out/.
# Extra arguments go to apo-host (for example --pace realtime, or an audio file to use instead).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release
cmake --build --preset release --target apo-host spectrum-view
mkdir -p out
build/release/bin/apo-host --output out/sweep.wav --records out/records.bin --records-text out/records.txt \
  --picture out/spectrum.png "$@"
