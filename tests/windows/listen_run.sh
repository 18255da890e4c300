#!/usr/bin/env bash
# listen_run.sh PREFIX ARCH BIN FOLDER: spectrum-view.exe --listen under Wine, in a home whose ALSA
# default capture reads a file through ALSA's file plugin (never wrapped in `plug`): a view without
# --listen opens no capture (no process reads the file) and says on standard error, after a few
# seconds without a record, where records come from; with --listen, the console view and the
# window (on a virtual display) have the file read as long as they run. BIN holds spectrum-view.exe.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
bin=$3 folder=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"
command -v xvfb-run >/dev/null || { echo "the window's run needs a virtual display: install xvfb and xauth" >&2; exit 1; }
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
export HOME="$folder/home"
mkdir -p "$HOME"
cat >"$HOME/.asoundrc" <<ALSA
pcm.!default { type asym playback.pcm "nullout" capture.pcm "filecap" }
pcm.nullout { type null }
pcm.filecap { type file slave.pcm "null" file "/dev/null" infile "$folder/in.raw" format "raw" }
ALSA
# 30 s of the mix format (stereo 32-bit float at 48 kHz), more than a run reads.
bytes_per_second=$((48000 * 2 * 4))
head -c $((bytes_per_second * 30)) /dev/zero >in.raw

source "$here/host_tools.sh"
wine_endpoints "$bin/spectrum-view.exe"
# After the state, whichever record the suite's runs left in the store.
hint="; records come only while something captures from the endpoint: try --listen"

# read_offset: how far any process has read in.raw, the largest offset of the descriptors open on
# it; empty while none is.
read_offset() {
  local link pos best=
  for link in $(find /proc/[0-9]*/fd -maxdepth 1 -lname "$folder/in.raw" 2>/dev/null); do
    pos=$(awk '$1 == "pos:" { print $2 }' "${link%/fd/*}/fdinfo/${link##*/}" 2>/dev/null || true)
    [[ -n $pos ]] && ((pos >= ${best:-0})) && best=$pos
  done
  echo "$best"
}

# awaits_reading: whether in.raw comes to be read, and then read on past 2 s of audio more, within
# about 30 s.
awaits_reading() {
  local first= now
  for _ in $(seq 600); do
    now=$(read_offset)
    if [[ -n $now && $now -gt 0 ]]; then
      first=${first:-$now}
      ((now > first + 2 * bytes_per_second)) && return 0
    fi
    sleep 0.05
  done
  return 1
}

# stop_view PID: ends the view PID started in the background (Wine's loader keeps its process),
# and with it the prefix's processes.
stop_view() {
  kill "$1" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait "$1" || true
}

echo "without --listen: nothing read, the hint once no record came"
"$wine_loader" "$bin/spectrum-view.exe" "$capture_guid" >plain.out 2>plain.err &
view=$!
opened=
for _ in $(seq 600); do
  [[ -n $(read_offset) ]] && opened=yes
  grep -qF "$hint" plain.err && break
  sleep 0.05
done
stop_view $view
[[ $(wc -l <plain.err) -eq 1 && $(tr -d '\r' <plain.err) == "spectrum-view: "*"$hint" ]] ||
  fail "not the hint alone on standard error: $(cat plain.err)"
[[ -z $opened ]] || fail "a view without --listen had the capture's file open"
[[ $(wc -l <plain.out) -eq 1 ]] || fail "standard output is not the one state's line: $(head -c 200 plain.out)"

echo "with --listen: the console view reads the capture while it runs"
"$wine_loader" "$bin/spectrum-view.exe" --listen "$capture_guid" >listen.out 2>listen.err &
view=$!
awaits_reading || fail "the console view with --listen did not read the capture"
stop_view $view
[[ $(tr -d '\r' <listen.err) == "spectrum-view: listening on the capture endpoint $capture" ]] ||
  fail "the view does not say what it listens on: $(cat listen.err)"
[[ -z $(read_offset) ]] || fail "the capture's file is still open after the view ended"

echo "with --window --listen: the window reads the capture while it runs"
# The prefix's wineserver, started without a display, would give the window's desktop none: it was
# ended above, and the window's run ends its own. xvfb-run, a POSIX shell script, passes on no
# exported function: they go in the command's text.
export folder bytes_per_second wine_loader bin capture_guid
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f read_offset awaits_reading stop_view)"'
  "$wine_loader" "$bin/spectrum-view.exe" --window --listen "$capture_guid" &
  view=$!
  status=0
  awaits_reading || status=1
  stop_view $view
  exit $status' || fail "the window with --listen did not read the capture"

((failures == 0)) || exit 1
echo "all listen checks passed"
