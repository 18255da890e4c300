#!/usr/bin/env bash
# host_run.sh PREFIX ARCH BIN LINUX_HOST FOLDER: apo-host.exe and spectrum-view.exe on the
# platform's own services under Wine: an offline run whose records are byte-identical with the
# Linux host's and whose audio is the input's, the zero record left in the endpoint store, the
# registration found as it was, a PNG picture, a viewer in a second process during a real-time
# run, the render endpoint, and bad input. BIN holds apo-host.exe, spectrum-view.exe, VEDUDUZO.DLL, NOCLASS.DLL.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
bin=$3 linux_host=$4 folder=$5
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
registration() { wine_reg query "$class_key" 2>/dev/null || echo "not registered"; }

for kind in sweep-silence pcm16 truncated not-riff unsupported; do perl "$here/make_wav.pl" $kind $kind.wav; done

wine_endpoints "$bin/apo-host.exe"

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
done
# Equal records in a row: the silent stretch published some, and the schedule held.
perl -e 'local $/ = \472; my @r = <>; pop @r; exit !grep { $r[$_] eq $r[$_ + 1] } 0 .. $#r - 1' linux.bin ||
  fail "no two records in a row are equal before the zero record of the unlock"

echo "the picture"
host "$(win sweep-silence.wav)" --buffer 480 --endpoint "$capture_guid" --picture "$(win picture.png)" >/dev/null ||
  fail "the run with a picture failed"
[[ $(head -c 8 picture.png | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] || fail "the picture is no PNG"
rm -f picture.png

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

# bad CASE EXIT ARGS...: one line on standard error, the exit status, no output, the
# registration as it was.
bad() {
  local name=$1 expected=$2 before status=0
  shift 2
  before=$(registration)
  rm -f bad.out.wav bad.bin
  host "$@" --output "$(win bad.out.wav)" --records "$(win bad.bin)" >/dev/null 2>bad.err || status=$?
  [[ $status -eq $expected ]] || fail "$name: exit status $status, not $expected"
  [[ $(wc -l <bad.err) -eq 1 ]] || fail "$name: $(wc -l <bad.err) lines of error"
  [[ ! -e bad.out.wav && ! -e bad.bin ]] || fail "$name: an output was written"
  [[ $(registration) == "$before" ]] || fail "$name: the registration changed"
  [[ -z $(ls -A | grep -v -E '\.(wav|bin|txt|summary|out|err)$' || true) ]] || fail "$name: temporary files left"
  echo "$name: $(tr -d '\r' <bad.err)"
}
wine_regsvr32 /s /u "$(win "$bin/VEDUDUZO.DLL")"
bad "a missing module" 1 "$(win sweep-silence.wav)" --module 'C:\no\such\VEDUDUZO.DLL'
bad "a module without the effect class" 1 "$(win sweep-silence.wav)" --module "$(win "$bin/NOCLASS.DLL")"
lone="$folder.lone"  # the module alone in a folder, without its engine
rm -rf "$lone" && mkdir -p "$lone" && cp "$bin/VEDUDUZO.DLL" "$lone/"
bad "a module without its engine beside it" 1 "$(win sweep-silence.wav)" --module "$(win "$lone/VEDUDUZO.DLL")"
grep -q "the engine module DIRIVAVE.DLL was not found beside the module" bad.err || fail "the missing engine is not named"
rm -rf "$lone"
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
