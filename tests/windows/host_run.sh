#!/usr/bin/env bash
# host_run.sh PREFIX ARCH BIN LINUX_HOST FOLDER: apo-host.exe and spectrum-view.exe on the
# platform's own services under Wine: an offline run whose records are byte-identical with the
# Linux host's and whose audio is the input's, the zero record left in the endpoint store, the
# registration found as it was and one a killed run left removed, the engine beside the module
# COM loads or in the system folder, a handover too slow for the analysis thread's wait refused,
# runs beside busy loops on one core that give the Linux host's records or are refused, a PNG
# picture, a viewer in a second process during a real-time run, the render endpoint, the command
# line (help, --version, usage errors, a path that starts with /, --seconds of an input), a machine
# without endpoints, and bad input. BIN holds apo-host.exe, spectrum-view.exe, spectrum-replay.exe,
# VEDUDUZO.DLL, NOCLASS.DLL; VERSION is the project's.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
bin=$3 linux_host=$4 folder=$5 version=$6
here=$(dirname "$0")
source "$here/wine_env.sh"

if [[ ! -x $linux_host ]]; then
  echo "no Linux apo-host at $linux_host: build the default preset first" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"

source "$here/host_tools.sh"
class_key='HKEY_CLASSES_ROOT\CLSID\{8984125E-45EA-406b-AADF-465D26051E67}\InprocServer32'
# reg tells of a missing key on standard output; then only "not registered".
registration() {
  local shown
  shown=$(wine_reg query "$class_key" 2>/dev/null) && echo "$shown" || echo "not registered"
}

for kind in sweep-silence stream pcm16 truncated not-riff unsupported; do perl "$here/make_wav.pl" $kind $kind.wav; done

wine_endpoints "$bin/apo-host.exe"

echo "the command line"
[[ $(view --list-endpoints) == "$(host --list-endpoints | tr -d '\r')" ]] || fail "spectrum-view lists other endpoints than apo-host"
help=$(host --help | tr -d '\r')
for promise in "WAV file of 16-, 24- or 32-bit integers or 32-bit floats" "a 32-bit float WAV (.wav)" \
  "colour key: PNG" "--endpoint TEXT=the default capture endpoint"; do
  grep -qF -- "$promise" <<<"$help" || fail "apo-host's help does not say: $promise"
done
grep -qiE "libsndfile|svg|flac" <<<"$help" && fail "apo-host's help promises what Windows refuses: $help"
view_help=$(view --help)
for tool in apo-host spectrum-view spectrum-replay; do
  said=$(wine "$bin/$tool.exe" --version | tr -d '\r')
  [[ $said == "$tool $version" ]] || fail "$tool --version says: $said"
done
grep -qF -- "--window" <<<"$view_help" || fail "spectrum-view's help has no --window"
grep -qF "ENDPOINT TEXT=the default capture endpoint" <<<"$view_help" || fail "spectrum-view's help names no default endpoint"
fails_with_one_line 2 "apo-host: The following argument was not expected: --bogus (--help lists the options)" "" \
  host --bogus
[[ -z $out ]] || fail "a usage error printed: $out"
# A path that starts with a slash is a path (of the current drive, Z:), not a Windows-style option.
host "$folder/sweep-silence.wav" --seconds 0.3 --endpoint "$capture_guid" --records "$folder/slash.bin" >slash.summary ||
  fail "a path that starts with / was refused"
[[ $(stat -c %s slash.bin 2>/dev/null) -eq $((2 * 472)) ]] || fail "--seconds 0.3 of an input did not give one spectrum"

echo "no active endpoint: a home whose ALSA has no default device"
# The endpoints seen before stay listed, not present. ALSA's own complaints are not the tools'.
no_sound="$folder.no-sound"  # beside the folder, which the bad runs check for leftovers
rm -rf "$no_sound" && mkdir -p "$no_sound"
for tool in apo-host spectrum-view; do
  for args in --list-endpoints --once; do
    [[ $tool == apo-host && $args == --once ]] && args="--seconds 0.1"
    status=0
    HOME="$no_sound" wine "$bin/$tool.exe" $args >none.out 2>none.err || status=$?
    said=$(grep -v '^ALSA lib ' none.err | tr -d '\r' || true)
    [[ $status -eq 1 && $(wc -l <<<"$said") -eq 1 && ! -s none.out ]] ||
      fail "$tool $args without endpoints ended with $status: $said $(tr -d '\r' <none.out)"
    [[ $said == "$tool: "*': connect or enable a recording device; under Wine without a sound card, put the line "pcm.!default { type null }" in ~/.asoundrc' ]] ||
      fail "$tool $args without endpoints gives no remedy: $said"
  done
done

echo "offline, with the module not registered and then registered"
"$linux_host" sweep-silence.wav --buffer 480 --records linux.bin --store-folder "" >/dev/null
for state in unregistered registered; do
  if [[ $state == unregistered ]]; then
    wine_regsvr32 /s /u "$(win "$bin/VEDUDUZO.DLL")"
  else
    wine_regsvr32 /s "$(win "$bin/VEDUDUZO.DLL")"
  fi
  before=$(registration)
  host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --records "$(win $state.bin)" \
    --output "$(win $state.out.wav)" >$state.summary || fail "$state: the run failed"
  cat $state.summary
  [[ $(registration) == "$before" ]] || fail "$state: the registration changed"
  cmp linux.bin $state.bin || fail "$state: the records differ from the Linux host's"
  [[ $(stat -c %s $state.bin) -gt $((3 * 472)) ]] || fail "$state: too few records"
  cmp <(perl "$here/wav_data.pl" sweep-silence.wav) <(perl "$here/wav_data.pl" $state.out.wav) ||
    fail "$state: the processed audio is not the input"
  [[ $(view --once "$capture_guid") == "zero "* ]] || fail "$state: the store does not hold the zero record"
  [[ $(view --once) == "zero "* ]] || fail "$state: the default capture endpoint's store does not hold the zero record"
done
# Equal records in a row: the silent stretch published some, and the schedule held.
perl -e 'local $/ = \472; my @r = <>; pop @r; exit !grep { $r[$_] eq $r[$_ + 1] } 0 .. $#r - 1' linux.bin ||
  fail "no two records in a row are equal before the zero record of the unlock"

echo "offline, with a handover longer than the analysis thread waits"
# 4096 channels at 256000 Hz: 200 ms of audio take longer than 200 ms to hand over.
fails_with_one_line 1 "apo-host: " "the host fell behind the analysis: handing the effect 200 ms of audio took" \
  host --seconds 0.25 --rate 256000 --channels 4096 --buffer 256 --endpoint "$capture_guid" --records "$(win slow.bin)"
[[ ! -e slow.bin ]] || fail "the slow handover wrote records"
echo "$said"

echo "offline, with two busy loops on the host's core"
# Each run gives the Linux host's records or fails saying the pass may have seen part of its audio.
"$linux_host" --seconds 2 --records linux-load.bin --store-folder "" >/dev/null
cores=$(taskset -pc $$)
core=${cores##*[,-]}
taskset -c "$core" yes >/dev/null &
busy1=$!
taskset -c "$core" yes >/dev/null &
busy2=$!
trap 'kill $busy1 $busy2 2>/dev/null' EXIT
identical=0 refused=0
for run in 1 2 3; do
  status=0
  rm -f load.bin
  taskset -c "$core" "$wine_loader" "$bin/apo-host.exe" --seconds 2 --endpoint "$capture_guid" \
    --records "$(win load.bin)" >/dev/null 2>load.err || status=$?
  if [[ $status -eq 0 ]]; then
    if cmp -s linux-load.bin load.bin; then identical=$((identical + 1)); else fail "run $run under load: the records differ"; fi
  elif [[ $status -eq 1 ]] && grep -q "so the pass may have seen part of" load.err; then
    refused=$((refused + 1))
  else
    fail "run $run under load ended with $status: $(cat load.err)"
  fi
done
kill $busy1 $busy2
trap - EXIT
wait $busy1 $busy2 2>/dev/null || true
echo "under load: $identical runs with the Linux host's records, $refused refused"

echo "the picture"
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --picture "$(win picture.png)" >/dev/null ||
  fail "the run with a picture failed"
[[ $(head -c 8 picture.png | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] || fail "the picture is no PNG"
rm -f picture.png

echo "a killed run leaves no temporary"
# The loader itself in the background, so that the signal reaches the Windows process.
for signal in KILL TERM HUP; do
  rm -rf killed && mkdir killed && echo old >killed/out.wav
  "$wine_loader" "$bin/apo-host.exe" "$(win sweep-silence.wav)" --endpoint "$capture_guid" \
    --output "$(win killed/out.wav)" --records "$(win killed/r.bin)" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [[ -n $(ls killed | grep '\.partial$' || true) ]] && break; sleep 0.1; done
  [[ -n $(ls killed | grep '\.partial$' || true) ]] || fail "$signal: the run made no temporary"
  kill -$signal $pid
  wait $pid || true
  for _ in $(seq 50); do [[ $(ls killed) == out.wav ]] && break; sleep 0.1; done
  [[ $(ls killed) == out.wav && $(cat killed/out.wav) == old ]] || fail "$signal: left $(ls killed | tr '\n' ' ')"
done
rm -rf killed

echo "an output name of 250 characters"
long=$(printf 'n%.0s' $(seq 246)).bin
# winepath cuts what passes MAX_PATH: the folder is translated alone.
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --records "$(win "$PWD")\\$long" >/dev/null ||
  fail "the run with a name of 250 characters failed"
cmp linux.bin "$long" || fail "the records under a name of 250 characters differ"
rm -f "$long"

echo "real time, with a viewer in a second process"
host "$(win sweep-silence.wav)" --pace realtime --endpoint "$capture" --records-text "$(win realtime.txt)" \
  >realtime.summary &
host_pid=$!
: >viewer.txt
while kill -0 $host_pid 2>/dev/null; do
  view --once "$capture_guid" >>viewer.txt
  sleep 0.1
done
wait $host_pid || fail "the real-time run failed"
view --once "$capture_guid" >>viewer.txt
live=$(grep -c '^live ' viewer.txt || true)
[[ $live -gt 0 ]] || fail "the viewer saw no live record"
while read -r state values; do
  [[ $state == live ]] || continue
  grep -qxF "$values" realtime.txt || fail "the viewer saw a record the host did not log: $values"
done <viewer.txt
[[ $(tail -1 viewer.txt) == "zero "* ]] || fail "the viewer did not see the zero record last"
echo "the viewer saw $live live records, each one the host logged"

echo "the viewer names an endpoint as the host does"
[[ $(view --once "$capture") == "zero "* ]] || fail "the viewer does not read the store of the device ID $capture"
status=0
wine "$bin/spectrum-view.exe" --once 'not an endpoint' >/dev/null 2>view.err || status=$?
refusal=$(tr -d '\r' <view.err)
[[ $status -eq 2 && $refusal == "spectrum-view: not an endpoint is not an endpoint GUID or device ID" ]] ||
  fail "the viewer refused text that names no endpoint with status $status: $refusal"

echo "the render endpoint"
status=0
host "$(win pcm16.wav)" --endpoint "$render_guid" --records "$(win render.bin)" >render.out 2>render.err || status=$?
[[ $status -eq 0 ]] || fail "the render endpoint's run ended with $status"
grep -q "no spectrum will be published" render.err || fail "no message for the render endpoint"
[[ -f render.bin && ! -s render.bin ]] || fail "records were written for the render endpoint"

echo "an input of unknown length"
host "$(win stream.wav)" --buffer 480 --endpoint "$capture_guid" --output "$(win stream.out.wav)" >/dev/null ||
  fail "the input of unknown length was not processed"
cmp <(perl "$here/wav_data.pl" sweep-silence.wav) <(perl "$here/wav_data.pl" stream.out.wav) ||
  fail "the processed audio of the input of unknown length is not the input"

echo "a write that fails part way"
# Under the file size limit a write takes what fits, and the next one fails: the message is the
# system's for that failure. SIGXFSZ is ignored, so that the write fails instead of ending Wine.
status=0
(
  trap '' XFSZ
  ulimit -f 256
  host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --output "$(win big.wav)" >/dev/null 2>big.err
) || status=$?
refusal=$(tr -d '\r' <big.err | grep '^apo-host: ' || true)
echo "$refusal"
[[ $status -eq 1 && $refusal == "apo-host: cannot write "*"big.wav: error "*" ("*")" ]] ||
  fail "a write that failed part way ended with status $status: $refusal"
[[ -z $(ls -A | grep -e big -e partial | grep -v '\.err$' || true) ]] || fail "the write that failed part way left a file"

echo "names past ASCII, as typed"
# Each name goes to Wine in UTF-8 (wine_env.sh), which hands it on in UTF-16; in the ANSI code
# page (1252) Größe has no UTF-8 spelling, and the bytes of Ã© spell é in UTF-8.
cp sweep-silence.wav Größe.wav
host "Z:$folder/Größe.wav" --buffer 480 --endpoint "$capture_guid" --records "Z:$folder/Größe.bin" >/dev/null ||
  fail "an input named past ASCII was not read"
cmp linux.bin Größe.bin || fail "the records of an input named past ASCII differ from the Linux host's"
modules="$folder.Mödule"
rm -rf "$modules" && mkdir -p "$modules" && cp "$bin/VEDUDUZO.DLL" "$bin/DIRIVAVE.DLL" "$modules/"
wine_regsvr32 /s /u "$(win "$bin/VEDUDUZO.DLL")"
before=$(registration)
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --module "Z:$modules/VEDUDUZO.DLL" \
  --records "$(win module.bin)" >/dev/null || fail "a module in a folder named past ASCII was not loaded"
cmp linux.bin module.bin || fail "the records of the module in a folder named past ASCII differ"
[[ $(registration) == "$before" ]] || fail "the module in a folder named past ASCII stayed registered"
wine_regsvr32 /s "$(win "$bin/VEDUDUZO.DLL")"
rm -rf "$modules"
echo unrelated >é.wav
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --output "Z:$folder/Ã©.wav" >/dev/null ||
  fail "the run writing Ã©.wav failed"
[[ $(cat é.wav) == unrelated ]] || fail "the run writing Ã©.wav changed é.wav"
cmp <(perl "$here/wav_data.pl" sweep-silence.wav) <(perl "$here/wav_data.pl" Ã©.wav) ||
  fail "Ã©.wav does not hold the processed audio"

# bad CASE EXIT ARGS...: the host refuses the run with one line (in $said) and the exit status,
# writes no output and leaves the registration as it was and no temporary.
bad() {
  local name=$1 expected=$2 before after
  shift 2
  before=$(registration)
  rm -f bad.out.wav bad.bin
  fails_with_one_line "$expected" "apo-host: " "" host "$@" --output "$(win bad.out.wav)" --records "$(win bad.bin)"
  [[ ! -e bad.out.wav && ! -e bad.bin ]] || fail "$name: an output was written"
  after=$(registration)
  [[ $after == "$before" ]] || fail "$name: the registration changed from [$before] to [$after]"
  [[ -z $(ls -A | grep -v -E '\.(wav|bin|txt|summary|out|err)$' || true) ]] || fail "$name: temporary files left"
  echo "$name: $said"
}
echo "one publisher per endpoint"
# The loader becomes the Windows process: its ID is the one to kill.
wait_live() {
  for _ in $(seq 100); do
    [[ $(view --once "$capture_guid") == "live "* ]] && return 0
    sleep 0.1
  done
  fail "no live record while a host runs"
}
(exec "$wine_loader" "$bin/apo-host.exe" "$(win sweep-silence.wav)" --pace realtime --endpoint "$capture_guid" \
  >first.summary 2>first.err) &
first_pid=$!
wait_live
bad "a second run on an endpoint in use" 1 "$(win sweep-silence.wav)" --endpoint "$capture"
grep -qF "apo-host: endpoint $capture is in use: another run publishes on it" <<<"$said" ||
  fail "the refusal does not name the endpoint in use"
host "$(win pcm16.wav)" --endpoint "$render_guid" >/dev/null 2>&1 || fail "a run on the other endpoint failed beside it"
wait $first_pid || fail "the first run failed beside the refused one"
[[ $(view --once "$capture_guid") == "zero "* ]] || fail "the first run did not end with its own zero record"

echo "a run killed outright"
for pace in realtime offline; do
  (exec "$wine_loader" "$bin/apo-host.exe" "$(win sweep-silence.wav)" --pace $pace --endpoint "$capture_guid" \
    >/dev/null 2>&1) &
  killed_pid=$!
  # An offline run's placeholder between passes carries the pass's record: one look sees it live.
  wait_live
  kill -9 $killed_pid
  wait $killed_pid 2>/dev/null || true
  sleep 1.5
  left=$(view --once "$capture_guid")
  [[ $left == "stale "* ]] || fail "$pace: what a killed run left is not called stale: ${left:0:40}"
  host "$(win pcm16.wav)" --endpoint "$capture_guid" >/dev/null || fail "$pace: a killed run's claim blocks the next run"
done

wine_regsvr32 /s /u "$(win "$bin/VEDUDUZO.DLL")"
bad "a missing module" 1 "$(win sweep-silence.wav)" --module 'C:\no\such\VEDUDUZO.DLL'
grep -qF 'C:\no\such\VEDUDUZO.DLL' <<<"$said" || fail "the missing module is not named as typed"
bad "a module without the effect class" 1 "$(win sweep-silence.wav)" --module "$(win "$bin/NOCLASS.DLL")"
lone="$folder.lone"  # the module alone in a folder, without its engine
rm -rf "$lone" && mkdir -p "$lone" && cp "$bin/VEDUDUZO.DLL" "$lone/"
bad "a module without its engine beside it" 1 "$(win sweep-silence.wav)" --module "$(win "$lone/VEDUDUZO.DLL")"
grep -q "the engine module DIRIVAVE.DLL was not found beside the module" <<<"$said" || fail "the missing engine is not named"

echo "an engine in the system folder only, as the effect takes it"
# The prefix's own system32, the host's width; winepath, a 32-bit program, would name syswow64.
system_engine="$WINEPREFIX/drive_c/windows/system32/DIRIVAVE.DLL"
cp "$bin/DIRIVAVE.DLL" "$system_engine"
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --module "$(win "$lone/VEDUDUZO.DLL")" \
  --records "$(win system.bin)" >/dev/null 2>system.err || fail "the engine in the system folder was refused: $(tr -d '\r' <system.err)"
rm -f "$system_engine"
[[ $(stat -c %s system.bin) -gt $((3 * 472)) ]] || fail "the engine in the system folder analysed nothing"

echo "an installed registration: its own engine, its own file"
wine_regsvr32 /s "$(win "$lone/VEDUDUZO.DLL")"
bad "a registered module without its engine beside it" 1 "$(win sweep-silence.wav)"
grep -q "was not found beside the module .*\.lone.*VEDUDUZO\.DLL" <<<"$said" || fail "the registered file's missing engine is not named"
rm "$lone/VEDUDUZO.DLL"
bad "a registered module that is gone" 1 "$(win sweep-silence.wav)"
grep -q "the effect class is registered to .*\.lone.*VEDUDUZO\.DLL, which does not exist" <<<"$said" ||
  fail "the registered file that is gone is not named"
cp "$bin/VEDUDUZO.DLL" "$lone/"
wine_regsvr32 /s /u "$(win "$lone/VEDUDUZO.DLL")"
rm -rf "$lone"

echo "a run killed mid-run: the next run removes what it left and registers its own"
killed="$folder.killed" other="$folder.other"
for dir in "$killed" "$other"; do
  rm -rf "$dir" && mkdir -p "$dir" && cp "$bin/VEDUDUZO.DLL" "$bin/DIRIVAVE.DLL" "$dir/"
done
"$wine_loader" "$bin/apo-host.exe" --pace realtime --seconds 3600 --endpoint "$capture_guid" \
  --module "$(win "$killed/VEDUDUZO.DLL")" >/dev/null 2>&1 &
killed_pid=$!
for ((i = 0; i < 100; i++)); do
  wine_reg query "${class_key%\\*}" /v 'apo-host run' >/dev/null 2>&1 && break
  sleep 0.2
done
kill -9 $killed_pid 2>/dev/null || true
wait $killed_pid 2>/dev/null || true
[[ $(registration) == *.killed* ]] || fail "the killed run left no registration of its module: $(registration)"
rm -rf "$killed"
status=0
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --module "$(win "$other/VEDUDUZO.DLL")" \
  --records "$(win other.bin)" >/dev/null 2>other.err || status=$?
[[ $status -eq 0 ]] || fail "the run after a killed one ended with $status: $(tr -d '\r' <other.err)"
cmp linux.bin other.bin || fail "the run after a killed one: the records differ from the Linux host's"
[[ $(registration) == "not registered" ]] || fail "the registration the killed run left is still there: $(registration)"
rm -rf "$other"

wine_regsvr32 /s "$(win "$bin/VEDUDUZO.DLL")"
bad "an endpoint that names no device" 1 "$(win sweep-silence.wav)" --endpoint '{00000000-0000-0000-0000-000000000001}'
bad "a device ID that names no device" 1 "$(win sweep-silence.wav)" --endpoint '{0.0.1.00000000}.{00000000-0000-0000-0000-000000000001}'
bad "an endpoint that cannot be parsed" 2 "$(win sweep-silence.wav)" --endpoint 'not an endpoint'
bad "a device ID that is not ASCII" 2 "$(win sweep-silence.wav)" --endpoint $'{0.0.1.00000000}.{\xc3\xa9}'
bad "a truncated WAV" 1 "$(win truncated.wav)"
bad "a file that is not RIFF" 1 "$(win not-riff.wav)"
bad "an unsupported WAV" 1 "$(win unsupported.wav)"
bad "an SVG picture" 1 "$(win sweep-silence.wav)" --picture "$(win bad.svg)"

if ((failures)); then
  echo "$failures failed checks" >&2
  exit 1
fi
echo "all host checks passed"
