#!/usr/bin/env bash
# endpoint_run.sh PREFIX ARCH BIN KEY_SECURITY FAULTS [TOOL_ARCH WIN64_BIN]: apo-endpoint.exe of
# BIN (the folder holding the tools and the modules: the build's bin/, or an unpacked package) on
# Wine's own endpoints and registry, in a fresh prefix PREFIX of ARCH. Check, install, a second
# install, a host run, a foreign class, remove, bad input, runs cut short and killed, the module
# gone or moved, registry links and two tools at once, each compared with exports of the
# registry; KEY_SECURITY prints a key's security for --take-ownership, FAULTS makes registry
# links and holds the tool's machine lock. TOOL_ARCH win32 in a win64 prefix: the 32-bit tool,
# which refuses install there; what it does on an install made by the 64-bit tool of WIN64_BIN
# (check, list) is checked, and the rest of the cases are those of the win64 run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
WINE_PREFIX_DIR=$1 WINE_ARCH=$2 bin=$(cd "$3" && pwd) key_security=$4 faults=$5 tool_arch=${6:-$2}
wow64=0
[[ $tool_arch == win32 && $WINE_ARCH == win64 ]] && wow64=1
if ((wow64)); then
  win64_bin=$(cd "${7:?the bin/ folder of a win64 build}" && pwd) ||
    { echo "FAIL: no win64 build at $7: build the win64 preset first" >&2; exit 1; }
fi
source "$here/wine_env.sh"
bash "$here/wine_prefix.sh" create "$WINE_PREFIX_DIR" "$WINE_ARCH" >/dev/null 2>&1 ||
  { echo "FAIL: cannot make the prefix" >&2; exit 1; }
trap 'wineserver -k 2>/dev/null' EXIT
work="$WINE_PREFIX_DIR-endpoint"
rm -rf "$work" && mkdir -p "$work"
source "$here/checks.sh"
win() { started winepath -w "$1"; }

# Wine's session ends about 3 s after its last program, and a program started while it ends loses
# its server ("Connection reset by peer") or never starts. A cmd.exe that waits for ever on a FIFO
# nobody writes holds the session for the whole run; ending the session ends it too.
mkfifo "$work/hold"
exec {hold}<>"$work/hold"
hold_session() { "$wine_loader" 'C:\windows\system32\cmd.exe' <&$hold >/dev/null 2>&1 & }
hold_session

# The classes live in the registry view of the tool's width; the endpoints only in the 64-bit one.
view=/reg:64
[[ $WINE_ARCH == win32 ]] && view=
class_view=$view
((wow64)) && class_view=/reg:32
regq() { wine_reg query "$@" $view; }

# run STATUS CAUSE TOOL ARGS...: the tool's run ends with STATUS, its output in $out; a failure
# is one line holding CAUSE.
run() {
  local status=$1 cause=$2 tool=$3
  shift 3
  if [[ $status != 0 ]]; then
    fails_with_one_line "$status" "apo-endpoint: " "$cause" wine "$tool" "$@"
    return
  fi
  out=$(started wine "$tool" "$@" 2>"$work/err" | tr -d '\r')
  local got=${PIPESTATUS[0]}
  [[ $got == 0 ]] || fail "apo-endpoint $* ended $got, not 0: $out $(tr -d '\r' <"$work/err")"
}
ep() { run "$1" "$2" "$bin/apo-endpoint.exe" "${@:3}"; }

# check_says STATUS TEXT TOOL [ENDPOINT]: the tool's check ends with STATUS, its last line holding
# TEXT; its lines in $out.
check_says() {
  local status=$1 text=$2 tool=$3
  shift 3
  out=$(wine "$tool" check "$@" 2>"$work/err" | tr -d '\r')
  local got=${PIPESTATUS[0]}
  [[ $got == "$status" ]] || fail "check $* ended $got, not $status: $out $(tr -d '\r' <"$work/err")"
  [[ $(tail -n 1 <<<"$out") == *"$text"* ]] || fail "check $* does not end saying '$text': $out"
}

# The endpoints as apo-endpoint lists them.
ep 0 "" list
echo "$out"
capture=$(awk '$2 == "capture" { print $1; exit }' <<<"$out")
render=$(awk '$2 == "render" { print $1; exit }' <<<"$out")
[[ $capture == *.\{*\} && $render == *.\{*\} ]] || { echo "FAIL: Wine lists no render and capture endpoint" >&2; exit 1; }
guid=${capture##*.}
audio='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\MMDevices\Audio'
endpoint="$audio\\Capture\\$guid"
fx="$endpoint\\FxProperties"
backup="HKEY_LOCAL_MACHINE\\Software\\VEDUDUZO\\apo-endpoint\\Capture\\$guid"
effects='{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D}'
foreign='{ABCDEF00-1111-2222-3333-444444444444}'

# export_key NAME KEY: the key, and all below it, into $work/NAME.reg ("absent" where reg finds no
# such key; a failure of another cause is the test's).
export_key() {
  local said
  said=$(wine_reg export "$2" "$(win "$work/$1.reg")" $view /y 2>&1) && return
  [[ $said == *"Unable to find"* ]] || fail "cannot export $2: $said"
  echo absent >"$work/$1.reg"
}
same() { cmp -s "$work/$1.reg" "$work/$2.reg" || fail "$3: the registry differs from before"; }
class_registered() { wine_reg query "$(clsid_key)\\InprocServer32" $class_view >/dev/null 2>&1; }
clsid_key() { echo "HKEY_CLASSES_ROOT\\CLSID\\$ours"; }

# The endpoint as the fresh prefix has it, before any run: install, a host run that publishes
# the effect's record in the endpoint's Properties, then remove leave it so.
export_key pristine "$endpoint"
record='{5ADDC609-3DA6-4D41-AAA0-903D73C5282B},0'

# export_software NAME: HKLM\Software, both views, into $work/NAME.reg: what install and remove
# touch (the endpoints, the classes, the tool's own key) and all beside it.
export_software() { export_key "$1" 'HKEY_LOCAL_MACHINE\Software'; }
# same_software NAME CASE: the registry as in $work/NAME.reg, or the difference named.
same_software() {
  export_software now
  cmp -s "$work/$1.reg" "$work/now.reg" && return 0
  fail "$2: HKLM\Software differs from $1: $(diff <(iconv -f UTF-16 -t UTF-8 "$work/$1.reg" | tr -d '\r') \
    <(iconv -f UTF-16 -t UTF-8 "$work/now.reg" | tr -d '\r') | head -20)"
}
export_software software_before

# Before install, check names the first thing the engine lacks: the class in its view.
engine_view="HKLM\\SOFTWARE\\Classes"
[[ $WINE_ARCH == win64 ]] && engine_view="the 64-bit view of $engine_view"
check_says 1 "until the effect class is registered in $engine_view, where the engine reads it" "$bin/apo-endpoint.exe"
grep -q '^yes  the endpoint is active' <<<"$out" || fail "check does not find the endpoint active: $out"

# Bad input first, each leaving the endpoint as it was (the 32-bit tool in a win64 prefix refuses
# any install before it looks at the endpoint).
if ((!wow64)); then
  ep 1 "is a render endpoint" install "$render"
  ep 1 "no endpoint has the GUID" install '{00000000-0000-0000-0000-000000000001}'
fi
ep 1 "is a render endpoint" check "$render"
ep 2 "is not an endpoint GUID or device ID" install not-an-endpoint
ep 0 "" remove
[[ $out == *"the effect is not installed on endpoint $guid"*"nothing to remove"* ]] ||
  fail "remove on an endpoint without the binding does not say so: $out"
mkdir -p "$work/alone" && cp "$bin/apo-endpoint.exe" "$work/alone/"
ep_alone() { run "$1" "$2" "$work/alone/apo-endpoint.exe" "${@:3}"; }
((wow64)) || ep_alone 1 "VEDUDUZO.DLL is missing" install
export_key after_bad "$endpoint"
same pristine after_bad "bad input"
regq "$backup" >/dev/null 2>&1 && fail "bad input left a backup"
same_software software_before "bad input"

# The 32-bit tool in a win64 prefix: install refused, nothing written, the win64 package named.
# On an install of the 64-bit tool, its check reads the engine's view and the module's machine,
# its listing the binding, and its remove is refused, nothing written; the 64-bit tool's remove
# leaves the registry as found.
if ((wow64)); then
  ep 1 "32-bit apo-endpoint on 64-bit Windows" install
  [[ $said == *"win64 package"* ]] || fail "the refusal does not name the win64 package: $said"
  same_software software_before "the 32-bit tool's install"
  run 0 "" "$win64_bin/apo-endpoint.exe" install
  check_says 0 "the engine can load the effect on endpoint $guid" "$bin/apo-endpoint.exe"
  grep -q '^yes  the module is built for the engine.s machine, 64-bit (x64)' <<<"$out" ||
    fail "check does not find the 64-bit module: $out"
  export_software installed_64
  ep 1 "32-bit apo-endpoint on 64-bit Windows" install
  ep 0 "" list
  grep -q '(ours)' <<<"$out" || fail "the 32-bit tool's listing does not mark our class: $out"
  # Its remove would leave the class registered in the 64-bit view, which it does not undo.
  ep 1 "installed by the 64-bit apo-endpoint, whose registration this 32-bit one cannot undo" remove
  [[ $said == *"win64 package"* ]] || fail "the refused remove does not name the win64 package: $said"
  same_software installed_64 "the 32-bit tool's install and remove beside the 64-bit tool's install"
  run 0 "" "$win64_bin/apo-endpoint.exe" remove
  same_software software_before "the 64-bit tool's install and remove"
  if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "apo-endpoint: every case passed"
  exit 0
fi

# Install on the default capture endpoint: the class registered, ours in the slots, a backup.
# --take-ownership gives the key back its security as it was; --restart-audio says Wine has none.
security_path=${endpoint#HKEY_LOCAL_MACHINE\\}
before=$(wine "$key_security" "$security_path" | tr -d '\r')
ep 0 "" install --take-ownership --restart-audio
grep -q "no audio service" <<<"$out" || fail "--restart-audio does not say that Wine has no audio service: $out"
check_says 0 "the engine can load the effect on endpoint $guid" "$bin/apo-endpoint.exe"
machine="32-bit (x86)"
[[ $WINE_ARCH == win64 ]] && machine="64-bit (x64)"
grep -q "^yes  the module is built for the engine's machine, $machine" <<<"$out" ||
  fail "check does not find the module of the engine's machine: $out"
grep -q '^note the module carries no signature' <<<"$out" || fail "check does not note the missing signature: $out"
after=$(wine "$key_security" "$security_path" | tr -d '\r')
[[ -n $before && $before == "$after" ]] || fail "--take-ownership changed the key's security: '$before' then '$after'"
ep 0 "" list
ours=$(awk '$3 == "(ours)" { print $2; exit }' <<<"$out")
[[ $ours == \{*\} ]] || fail "the listing marks no class as ours: $out"
class_registered || fail "install did not register the class"
for pid in 1 5; do
  regq "$fx" /v "$effects,$pid" | grep -qi "$ours" || fail "slot $pid does not hold our class"
done
regq "$fx" /v '{D3993A3F-99C2-4402-B5EC-A92A0367664B},5' | grep -qi '{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}' ||
  fail "the stream slot's modes are not the default mode"
regq "$backup" /v state | grep -q installed || fail "no backup in the installed state"
if [[ $WINE_ARCH == win64 ]]; then
  wine_reg query "$fx" /reg:32 >/dev/null 2>&1 && fail "the 32-bit view has the endpoint's FxProperties"
fi

# A second install changes nothing.
export_key installed "$endpoint"
export_key installed_fx "$fx"
export_key installed_backup "$backup"
ep 0 "" install "$capture"
export_key again "$endpoint"
export_key again_backup "$backup"
same installed again "a second install"
same installed_backup again_backup "a second install's backup"

# The folder's apo-host.exe and spectrum-view.exe run on the installed registration, which the
# host uses as it is and leaves in place; the effect publishes its record in the endpoint's
# Properties, which is all the run changes there.
wine "$bin/apo-host.exe" --seconds 1 --endpoint "$guid" >"$work/summary.txt" 2>&1 ||
  fail "apo-host.exe does not run on the installed registration: $(tr -d '\r' <"$work/summary.txt")"
said=$(wine "$bin/spectrum-view.exe" --once "$guid" | tr -d '\r')
[[ $said == "zero "* ]] || fail "spectrum-view.exe --once does not read the run's zero record: $said"
class_registered || fail "the apo-host run removed the installed registration"
wine_reg query "$(clsid_key)" /v 'apo-host run' $class_view >/dev/null 2>&1 && fail "the apo-host run marked the installed registration"
regq "$endpoint\\Properties" /v "$record" >/dev/null 2>&1 || fail "the apo-host run published no record in Properties"
export_key after_host "$fx"
same installed_fx after_host "an apo-host run on the installed registration"

# A damaged backup: remove refuses, nothing changed; mended, remove puts the endpoint back.
wine_reg add "$backup" /v state /d broken $view /f >/dev/null
export_key damaged "$endpoint"
ep 1 "is damaged" remove
export_key damaged_after "$endpoint"
same damaged damaged_after "remove of a damaged backup"
regq "$backup" /v state | grep -q broken || fail "remove changed the damaged backup"
wine_reg add "$backup" /v state /d installed $view /f >/dev/null
ep 0 "" remove --take-ownership
[[ $out == *"deleted the 4 values that install added"* ]] ||
  fail "remove does not say that it deleted the slots and the record install found absent: $out"
export_key removed "$endpoint"
same pristine removed "install, a host run, then remove"
class_registered && fail "remove left the class registered"
regq "$backup" >/dev/null 2>&1 && fail "remove left the backup"
# The whole round trip: the AppID entries and the empty keys above the effect's record that the
# registration made are gone with the rest, in both views.
same_software software_before "install then remove"

# A foreign class in the pre-mix slot: refused, then displaced with --replace, given back by remove.
wine_reg add "$fx" /v "$effects,1" /d "$foreign" $view /f >/dev/null
export_key foreign "$endpoint"
ep 1 "holds the class $foreign: --replace" install
export_key foreign_refused "$endpoint"
same foreign foreign_refused "a refused install"
class_registered && fail "a refused install registered the class"
ep 0 "" install --replace
regq "$fx" /v "$effects,1" | grep -qi "$ours" || fail "--replace did not put our class in the pre-mix slot"
ep 0 "" remove
[[ $out == *"deleted the 2 values that install added, and put back the 1 value that it replaced"* ]] ||
  fail "remove after --replace does not say what it deleted and put back: $out"
export_key foreign_removed "$endpoint"
same foreign foreign_removed "remove after --replace"
wine_reg delete "$fx" $view /f >/dev/null

# An install cut short: its backup in the installing state, half the values written. The next
# run puts the endpoint back as it was found and says so.
wine_reg add "$backup" /v state /d installing $view /f >/dev/null
wine_reg add "$backup" /v added /t REG_MULTI_SZ /d "FxProperties\\$effects,1\\0FxProperties\\$effects,5" $view /f >/dev/null
wine_reg add "$backup" /v created /t REG_MULTI_SZ /d FxProperties $view /f >/dev/null
wine_reg add "$fx" /v "$effects,1" /d "$ours" $view /f >/dev/null
ep 1 "was cut short" install
export_key rolled_back "$endpoint"
same pristine rolled_back "the run after an install cut short"
regq "$backup" >/dev/null 2>&1 && fail "the rolled back install left its backup"
regq 'HKEY_LOCAL_MACHINE\Software\VEDUDUZO' >/dev/null 2>&1 && fail "the tool's own key is left without a backup"

# A remove cut short: its backup in the removing state, half the values put back. The next
# remove finishes it.
ep 0 "" install
wine_reg add "$backup" /v state /d removing $view /f >/dev/null
wine_reg delete "$fx" /v "$effects,1" $view /f >/dev/null
ep 0 "" remove
export_key finished "$endpoint"
same pristine finished "the remove after a remove cut short"
class_registered && fail "the finished remove left the class registered"

# A registration that a running apo-host made for its run alone is refused; once that run is
# killed, its registration is registered over and its mark goes.
mark_of_run() { wine_reg query "$(clsid_key)" /v 'apo-host run' $class_view >/dev/null 2>&1; }
"$wine_loader" "$bin/apo-host.exe" --pace realtime --seconds 3600 --endpoint "$guid" >/dev/null 2>&1 &
host_pid=$!
for ((i = 0; i < 100; i++)); do
  mark_of_run && break
  sleep 0.2
done
mark_of_run || fail "apo-host marks no registration for its run"
# The run publishes in the endpoint's Properties: only FxProperties is compared.
export_key host_running "$fx"
ep 1 "registered by a running apo-host" install
export_key host_refused "$fx"
same host_running host_refused "install beside a running apo-host"
regq "$backup" >/dev/null 2>&1 && fail "install beside a running apo-host left a backup"
kill -9 $host_pid 2>/dev/null
wait $host_pid 2>/dev/null
ep 0 "" install
mark_of_run && fail "install left a killed run's mark"
class_registered || fail "install did not register over a killed run's registration"
ep 0 "" remove
class_registered && fail "remove left the class registered"

# The module gone after the install, or its folder moved, or removed by another copy: remove
# takes away what the registration made all the same. The killed apo-host run above published
# on the endpoint's store: what is compared from here starts after it.
export_software software_before
copy() {
  rm -rf "$work/$1" && mkdir -p "$work/$1" && cp "$bin"/*.exe "$bin"/*.DLL "$work/$1/" 2>/dev/null
  cp "$bin"/*.dll "$work/$1/" 2>/dev/null
  return 0
}
copy first
run 0 "" "$work/first/apo-endpoint.exe" install
class_registered || fail "the copy's install did not register the class"
rm -f "$work/first/VEDUDUZO.DLL"
run 0 "" "$work/first/apo-endpoint.exe" remove
class_registered && fail "remove with the module gone left the class registered"
same_software software_before "remove with the module gone"
copy first
run 0 "" "$work/first/apo-endpoint.exe" install
rm -rf "$work/moved" && mv "$work/first" "$work/moved"
run 0 "" "$work/moved/apo-endpoint.exe" remove
same_software software_before "remove after the module's folder moved"
copy first
run 0 "" "$work/first/apo-endpoint.exe" install
rm -f "$work/first/VEDUDUZO.DLL"
ep 0 "" remove
same_software software_before "remove by another copy, the module gone"

# Killed at moments spread over a whole run, install or remove: the next install or remove leaves
# the registry as before the install or fully installed, never refusing, and a remove after it as
# before. The moments are spread over the time one run takes here, whatever that is. Each state is
# the keys that install and remove touch, both views, read in one run; the whole of HKLM\Software
# is compared at the end.
classes='Software\Classes'
libid='{F17DBB9D-155D-46C6-9F53-192F9D36779F}'
appid='{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}'
touched=("${endpoint#HKEY_LOCAL_MACHINE\\}" 'Software\VEDUDUZO')
for at in "$classes" "$classes\\Wow6432Node"; do
  touched+=("$at\\CLSID\\$ours" "$at\\AppID\\$appid" "$at\\AppID\\ZUVODOZA.DLL" "$at\\AudioEngine" "$at\\TypeLib\\$libid")
done
state() {
  started wine "$faults" dump "${touched[@]}" | tr -d '\r' >"$work/$1.state"
  [[ -s $work/$1.state ]] || fail "cannot read the state of the registry"
}
ep 0 "" install
state installed
ep 0 "" remove
state before
start=$(date +%s%N)
ep 0 "" install
ep 0 "" remove
whole=$((($(date +%s%N) - start) / 2000000))
kills=12
for ((k = 0; k < 2 * kills; k++)); do
  if ((k < kills)); then cut=install recover=remove; else cut=remove recover=install; fi
  [[ $cut == remove ]] && ep 0 "" install
  "$wine_loader" "$bin/apo-endpoint.exe" $cut >/dev/null 2>&1 &
  pid=$!
  # From a third of the run on: the start of each is Wine's, before the tool writes anything.
  moment=$((whole * (kills + 2 * (k % kills)) / (3 * kills)))
  sleep "$(awk -v ms=$moment 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
  # A Wine program killed at a moment of its own start can leave Wine's session broken (seen: the
  # next program ends 1 without a word, or Wine's boot hangs): the recovery runs in a new session,
  # as on a Windows whose killed process took nothing of the system with it. The end is waited
  # for: a program started while the old server goes loses its connection.
  wineserver -k 2>/dev/null
  wineserver -w
  hold_session
  started wine "$bin/apo-endpoint.exe" $recover >"$work/recovered" 2>&1
  said=$(tr -d '\r' <"$work/recovered")
  echo "$cut killed at $moment of $whole ms, then $recover: $said"
  [[ $said == *"is damaged"* || $said == *"another apo-endpoint"* ]] && fail "$cut killed at $k: $recover refused: $said"
  state now
  if cmp -s "$work/installed.state" "$work/now.state"; then
    ep 0 "" remove
  elif ! cmp -s "$work/before.state" "$work/now.state"; then
    fail "$cut killed at moment $k of $kills, then $recover: neither as before nor installed: $(diff \
      "$work/before.state" "$work/now.state" | head -10)"
    wine "$bin/apo-endpoint.exe" remove >/dev/null 2>&1
  fi
  state now
  cmp -s "$work/before.state" "$work/now.state" || fail "$cut killed at moment $k of $kills: not as before at the end"
done
same_software software_before "the kills and their recoveries"

# Registry links where the tool reads or deletes: refused with one line, their target and the
# endpoint as they were. A link in place of the backup's FxProperties, then of the whole backup.
victim='HKEY_LOCAL_MACHINE\Software\Victim'
wine_reg add "$victim\Sub" /v keep /d yes $view /f >/dev/null
wine_reg add "$fx" /v "$effects,1" /d "$foreign" $view /f >/dev/null
export_key unlinked_before "$endpoint"
ep 0 "" install --replace
export_key linked_endpoint "$endpoint"
export_key victim "$victim"
wine_reg delete "$backup\FxProperties" $view /f >/dev/null
wine "$faults" link "${backup#HKEY_LOCAL_MACHINE\\}\\FxProperties" 'Software\Victim' ||
  fail "cannot make the backup's FxProperties a link"
ep 1 "is a registry link" remove
export_key victim_after "$victim"
same victim victim_after "remove through a link in the backup"
export_key linked_after "$endpoint"
same linked_endpoint linked_after "remove through a link in the backup"
wine "$faults" unlink "${backup#HKEY_LOCAL_MACHINE\\}\\FxProperties" || fail "cannot delete the link"
wine_reg add "$backup\FxProperties" /v "$effects,1" /d "$foreign" $view /f >/dev/null
export_key whole_backup "$backup"
wine_reg delete "$backup" $view /f >/dev/null
wine "$faults" link "${backup#HKEY_LOCAL_MACHINE\\}" 'Software\Victim' || fail "cannot make the backup a link"
ep 1 "is a registry link" remove
ep 1 "is a registry link" install
export_key victim_after "$victim"
same victim victim_after "remove and install through a backup that is a link"
wine "$faults" unlink "${backup#HKEY_LOCAL_MACHINE\\}" || fail "cannot delete the link"
wine_reg import "$(win "$work/whole_backup.reg")" $view >/dev/null 2>&1 || fail "cannot put the backup back"
ep 0 "" remove
export_key unlinked "$endpoint"
same unlinked_before unlinked "remove after the links went"
wine_reg delete "$fx" $view /f >/dev/null
wine_reg delete "$victim" $view /f >/dev/null

# One apo-endpoint at a time: with the lock held, a second refuses and writes nothing; two
# started together end installed, each done or refused in words.
mkfifo "$work/lock_in"
"$wine_loader" "$faults" hold-lock <"$work/lock_in" >"$work/lock_out" 2>&1 &
holder=$!
exec 7>"$work/lock_in"
for ((i = 0; i < 300; i++)); do
  grep -q held "$work/lock_out" 2>/dev/null && break
  sleep 0.1
done
grep -q held "$work/lock_out" || fail "the lock is not held: $(cat "$work/lock_out")"
ep 1 "another apo-endpoint is running" install
same_software software_before "install beside another apo-endpoint"
exec 7>&-
wait $holder
together=()
for i in 1 2; do
  "$wine_loader" "$bin/apo-endpoint.exe" install >"$work/together$i" 2>&1 &
  together+=($!)
done
wait "${together[@]}"
for i in 1 2; do
  said=$(tr -d '\r' <"$work/together$i")
  [[ $said == *"is installed on endpoint"* || $said == *"another apo-endpoint is running"* ]] ||
    fail "one of two at once said neither done nor refused: $said"
done
state now
cmp -s "$work/installed.state" "$work/now.state" || fail "two installs at once did not end installed"
ep 0 "" remove
same_software software_before "remove after two installs at once"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "apo-endpoint: every case passed"
