#!/usr/bin/env bash
# live_run.sh PREFIX ARCH BIN FOLDER: apo-host.exe on live streams of Wine's audio client, in a home
# whose ALSA default is made files by ALSA's file plugin over the null device (never wrapped in
# `plug`, which loses data): the captured output is the input file's samples from the first
# delivered frame on (Wine's Start drops a buffer of it: the frame is found by matching), whole;
# spectrum-view in a second process reads live records during a capture and the zero record
# after it; the render writes the processed samples exactly; each endpoint refused in the other's
# place. BIN holds apo-host.exe, spectrum-view.exe, VEDUDUZO.DLL.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
bin=$3 folder=$4
here=$(dirname "$0")
source "$here/wine_env.sh"
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
export HOME="$folder/home"
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<ALSA
pcm.!default { type asym playback.pcm "filerender" capture.pcm "filecap" }
pcm.filecap { type file slave.pcm "null" file "/dev/null" infile "$folder/in.raw" format "raw" }
pcm.filerender { type file slave.pcm "null" file "$folder/out.raw" format "raw" }
ALSA

source "$here/host_tools.sh"
data() { perl "$here/wav_data.pl" "$1"; }

perl "$here/live_signal.pl" 4 in.raw in.wav
wine_endpoints "$bin/apo-host.exe"

echo "capture, by default and by GUID, the viewer in a second process"
for name in default "$capture_guid"; do
  rm -f out.raw
  host --capture "$name" --seconds 3 --output "$(win capture.wav)" --records "$(win capture.bin)" >capture.summary &
  pid=$!
  seen=none
  for _ in $(seq 100); do
    line=$(view --once "$capture_guid" || true)
    if [[ $line == "live "* ]]; then seen=live; break; fi
    sleep 0.02
  done
  wait $pid || fail "$name: the capture failed"
  cat capture.summary
  [[ $seen == live || $name != default ]] || fail "the viewer read no live record during the capture"
  # The summary's lines wrap at 80 columns: the device's text is read with its lines joined.
  tr -d '\r' <capture.summary | perl -0pe 's/\n {12}/ /g' | grep -q "^device      capture $capture: 32-bit float, 48000 Hz, 2 ch" ||
    fail "$name: no device line"
  long=$(tr -d '\r' <capture.summary | awk 'length > 80')
  [[ -z $long ]] || fail "$name: summary lines past 80 columns: $long"
  grep -q "^thread      real-time priority " capture.summary || fail "$name: no thread line"
  grep -q "^processed   144000 frames" capture.summary || fail "$name: not 3 s of audio"
  first=$(perl "$here/find_run.pl" in.raw <(data capture.wav)) || fail "$name: the output is not the input"
  echo "the output is the input from frame ${first:-?} on"
  [[ $(view --once "$capture_guid") == "zero "* ]] || fail "$name: the store does not hold the zero record"
  [[ $(tail -c 472 capture.bin | tr -d '\0' | wc -c) -eq 0 ]] || fail "$name: the zero record is not last"
done

echo "--seconds counts the device's frames, whatever --rate says (it is not read)"
for rate in 1 96000; do
  host --capture default --rate $rate --seconds 1 --output "$(win rate.wav)" >rate.summary ||
    fail "--rate $rate: the capture failed"
  grep -q "^processed   48000 frames" rate.summary || fail "--rate $rate: not 1 s of the device's frames"
done

echo "render of a file, alone and beside --output"
for output in "" render.wav; do
  rm -f out.raw render.wav
  host "$(win in.wav)" --render default ${output:+--output "$(win $output)"} >render.summary || fail "render failed"
  cat render.summary
  cmp <(data in.wav) out.raw || fail "render ${output:-alone}: the rendered file is not the input"
  [[ -z $output ]] || cmp <(data in.wav) <(data "$output") || fail "render: --output is not the input"
done

echo "capture rendered"
rm -f out.raw
host --capture "$capture_guid" --seconds 2 --render "$render_guid" --output "$(win both.wav)" >both.summary ||
  fail "capture and render failed"
cat both.summary
cmp <(data both.wav) out.raw || fail "the render is not what was captured"

echo "each endpoint in the other's place"
# refused CAUSE ARGS...: the host refuses the run with one line holding CAUSE and writes no output.
refused() {
  local cause=$1
  shift
  fails_with_one_line 1 "apo-host: " "$cause" host "$@" --seconds 1 --output "$(win refused.wav)"
  [[ ! -e refused.wav ]] || fail "$*: left an output"
}
refused "endpoint $render is a render endpoint, not a capture one" --capture "$render_guid"
refused "endpoint $capture is a capture endpoint, not a render one" --render "$capture_guid"

((failures == 0)) || exit 1
echo "all live checks passed"
