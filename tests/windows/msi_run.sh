#!/usr/bin/env bash
# msi_run.sh FOLDER ARCH PREFIX_ARCH CPACK BUILD VERSION FILE...: the build's MSI installer made by
# cpack beside the zip, named for VERSION and ARCH, installed silently into a fresh prefix of
# PREFIX_ARCH of its own (FOLDER/prefix) with Wine's msiexec: the files FILE... in Program Files,
# the class and the APO record, our class in the default capture endpoint's FxProperties, the
# Start-menu entry and the Uninstall entry; the installed apo-endpoint.exe's check saying that the
# engine can load the effect; the installed apo-host.exe run on the endpoint; the
# installer run twice; an upgrade to a later version, keeping the binding, and the earlier one
# refused after it; uninstall leaving the endpoint's key, the registration's keys and the folder as
# before the install. Then an endpoint named by the property and its binding removed by hand before
# the uninstall, no binding at all, and bad endpoints, whose failing action rolls the whole install
# back. The 32-bit package in a win64 prefix is refused, and nothing else is tried there.
set -uo pipefail
folder=$1 package_arch=$2 WINE_ARCH=$3 cpack=$4 build=$5 version=$6
shift 6
here=$(cd "$(dirname "$0")" && pwd)
WINE_PREFIX_DIR=$folder/prefix
source "$here/wine_env.sh"
source "$here/checks.sh"
win() { started winepath -w "$1"; }

rm -rf "$folder"
mkdir -p "$folder"
work=$folder/work
mkdir "$work"
name=VEDUDUZO-$version-$package_arch
"$cpack" --config "$build/CPackConfig.cmake" -B "$folder/made" >/dev/null || { echo "FAIL: cpack failed" >&2; exit 1; }
[[ -f $folder/made/$name.msi ]] || { echo "FAIL: cpack made no $name.msi: $(ls "$folder/made")" >&2; exit 1; }
msi=$(win "$folder/made/$name.msi")
# The property reaches the elevated session of an install with its dialogs only when it is secure.
msiinfo export "$folder/made/$name.msi" Property | grep -q '^SecureCustomProperties	.*ENDPOINT' ||
  { echo "FAIL: the property ENDPOINT is not secure" >&2; exit 1; }

bash "$here/wine_prefix.sh" create "$WINE_PREFIX_DIR" "$WINE_ARCH" >/dev/null 2>&1 ||
  { echo "FAIL: cannot make the prefix" >&2; exit 1; }
trap 'wineserver -k 2>/dev/null' EXIT

# msiexec STATUS ARGS...: a silent msiexec run with its log in $work/log, ending with STATUS (0,
# or any failure for "fails").
msiexec() {
  local status=$1 got=0
  shift
  wine 'C:\windows\system32\msiexec.exe' "$@" /qn /l*v "$(win "$work/log")" >/dev/null 2>&1 || got=$?
  if [[ $status == fails ]]; then
    ((got != 0)) || fail "msiexec $*: ended 0"
  else
    ((got == status)) || fail "msiexec $*: ended $got, not $status"
  fi
}

# The endpoints and the keys, as the engine reads them: the classes in the view of the package's
# width, the endpoints in the 64-bit one.
view=/reg:64
[[ $WINE_ARCH == win32 ]] && view=
wine_endpoints "$build/bin/apo-host.exe" >/dev/null
guid=$capture_guid
endpoint="HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture\\$guid"
classes='HKEY_LOCAL_MACHINE\Software\Classes'
ours='{8984125E-45EA-406b-AADF-465D26051E67}'
keys=("$endpoint" "$classes\\CLSID\\$ours" "$classes\\AudioEngine" "$classes\\AppID\\{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}"
  "$classes\\AppID\\ZUVODOZA.DLL" "$classes\\TypeLib\\{F17DBB9D-155D-46C6-9F53-192F9D36779F}" 'HKEY_LOCAL_MACHINE\Software\VEDUDUZO')
uninstall_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'
installed="$WINE_PREFIX_DIR/drive_c/Program Files/VEDUDUZO"
regq() { wine_reg query "$@" $view; }

# snapshot NAME: each key, and all below it, exported into $work/NAME.reg ("absent" for a key
# that is not there).
snapshot() {
  : >"$work/$1.reg"
  for key in "${keys[@]}"; do
    if wine_reg export "$key" "$(win "$work/key.reg")" $view /y >/dev/null 2>&1; then
      iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' >>"$work/$1.reg"
    else
      echo "absent $key" >>"$work/$1.reg"
    fi
  done
}
# as_before CASE: the keys as before the first install, no installed folder, no Uninstall entry,
# no Start-menu entry.
as_before() {
  snapshot now
  cmp -s "$work/before.reg" "$work/now.reg" ||
    fail "$1: the registry differs from before the install: $(diff "$work/before.reg" "$work/now.reg" | head -20)"
  [[ -e $installed ]] && fail "$1: the folder is left: $(ls "$installed")"
  wine_reg query "$uninstall_key" /s $view | grep -q 'DisplayName    REG_SZ    VEDUDUZO' && fail "$1: the Uninstall entry is left"
  [[ -n $(find "$WINE_PREFIX_DIR/drive_c" -name 'VEDUDUZO spectrum.lnk') ]] && fail "$1: the Start-menu entry is left"
}
# bound CASE: our class in the endpoint's pre-mix and mode slots, registered from the installed
# module.
bound() {
  for pid in 1 5; do
    regq "$endpoint\\FxProperties" /v "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},$pid" 2>/dev/null | grep -qi "$ours" ||
      fail "$1: slot $pid of the endpoint does not hold our class"
  done
  regq "$classes\\CLSID\\$ours\\InprocServer32" 2>/dev/null | grep -qiF "$(win "$installed")\\VEDUDUZO.DLL" ||
    fail "$1: the class is not registered from the installed module"
}

snapshot before
if [[ $package_arch != "$WINE_ARCH" ]]; then
  # Refused by the launch conditions: Wine's log ends a failed action with the value 0 and shows
  # no message in a silent run, so the message is read from the package.
  msiexec fails /i "$msi"
  grep -q 'LaunchConditions. Return value 0' "$work/log" || fail "the 32-bit package is not refused on 64-bit Windows"
  msiinfo export "$folder/made/$name.msi" LaunchCondition | grep -q 'Install the win64 package instead' ||
    fail "the 32-bit package's refusal does not name the win64 package"
  as_before "the 32-bit package on 64-bit Windows"
  [[ -e "$WINE_PREFIX_DIR/drive_c/Program Files (x86)/VEDUDUZO" ]] && fail "the refused package left its folder"
  wine_reg query "$classes\\CLSID\\$ours" /reg:32 >/dev/null 2>&1 && fail "the refused package registered the class"
  exit $((failures > 0))
fi

# Bad endpoints: the binding fails (Wine's log ends a failed action with the value 0), and the
# install is rolled back whole. An option in the property is an endpoint that does not exist,
# never an option of the system's run of apo-endpoint.
for bad in "$render" '{00000000-0000-0000-0000-000000000001}' '--replace'; do
  msiexec fails /i "$msi" ENDPOINT="$bad"
  grep -q 'BindEffect. Return value 0' "$work/log" || fail "the install on the bad endpoint $bad does not fail in its binding"
  as_before "the install on the bad endpoint $bad"
done

# The silent install on the default capture endpoint.
msiexec 0 /i "$msi"
listed=$(cd "$installed" 2>/dev/null && ls | sort)
[[ $listed == "$(printf '%s\n' "$@" | sort)" ]] || fail "the installed files are not the product's: $listed"
bound "the install"
regq "$classes\\AudioEngine\\AudioProcessingObjects\\{8984125E-45EA-406B-AADF-465D26051E67}" /v FriendlyName >/dev/null 2>&1 ||
  fail "the install wrote no APO record"
# The entry is the key whose DisplayName is ours; reg lists each key as one paragraph.
entry=$(wine_reg query "$uninstall_key" /s $view | awk -v RS= '/DisplayName    REG_SZ    VEDUDUZO/')
[[ $entry == *"DisplayVersion    REG_SZ    $version"* && $entry == *UninstallString* ]] ||
  fail "no Uninstall entry of version $version: $entry"
shortcut=$(find "$WINE_PREFIX_DIR/drive_c" -name 'VEDUDUZO spectrum.lnk' | head -1)
[[ -n $shortcut ]] || fail "no Start-menu entry"
iconv -f UTF-16LE -t UTF-8 "$shortcut" 2>/dev/null | grep -aq -- '--window --listen' ||
  strings -el "$shortcut" | grep -q -- '--window --listen' || fail "the Start-menu entry does not run the listening window"

# The installed tool's check: the engine can load the effect on the endpoint the install bound.
said=$(wine "$installed/apo-endpoint.exe" check "$guid" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") ||
  fail "check after the install ended non-zero: $said"
[[ $(tail -n 1 <<<"$said") == "the engine can load the effect on endpoint $guid"* ]] ||
  fail "check after the install does not say that the engine can load the effect: $said"

# The installed host runs the effect on the endpoint, through the installed registration.
wine "$installed/apo-host.exe" --seconds 1 --endpoint "$guid" >"$work/summary.txt" 2>&1 ||
  fail "the installed apo-host.exe does not run on the endpoint: $(tr -d '\r' <"$work/summary.txt")"
[[ $(wine "$installed/spectrum-view.exe" --once "$guid" | tr -d '\r') == "zero "* ]] ||
  fail "the installed spectrum-view.exe does not read the host run's record"

# The same installer again changes nothing.
snapshot installed
msiexec 0 /i "$msi"
snapshot again
cmp -s "$work/installed.reg" "$work/again.reg" || fail "a second install changed the registry"

# A later version of the same files: the next third number, which Windows Installer compares.
IFS=. read -r major minor patch _ <<<"$version"
later=$major.$minor.$((patch + 1)).0
"$cpack" --config "$build/CPackConfig.cmake" -B "$folder/later" -D CPACK_PACKAGE_VERSION="$later" >/dev/null ||
  fail "cpack failed for the later version"
later_msi=$(win "$folder/later/$name.msi")
# The later version replaces this one and keeps the binding; this one is refused after it.
msiexec 0 /i "$later_msi"
bound "the upgrade"
wine_reg query "$uninstall_key" /s $view | grep -c 'DisplayName    REG_SZ    VEDUDUZO' | grep -qx 1 ||
  fail "the upgrade left two Uninstall entries"
wine_reg query "$uninstall_key" /s $view | grep -q "DisplayVersion    REG_SZ    $later" || fail "the upgrade's entry is not of $later"
msiexec fails /i "$msi"
grep -q 'LaunchConditions. Return value 0' "$work/log" || fail "the earlier version is not refused after the later one"
bound "the earlier version's refusal"

# Uninstall: the binding and the registration go before the files, and all is as before.
msiexec 0 /x "$later_msi"
as_before "the uninstall"

# An endpoint named by the property, its binding removed by hand: the uninstall still ends well.
msiexec 0 /i "$msi" ENDPOINT="$capture"
bound "the install on the named endpoint"
wine "$installed/apo-endpoint.exe" remove "$capture" >/dev/null 2>&1 || fail "the remove by hand failed"
msiexec 0 /x "$msi"
as_before "the uninstall after the binding was removed by hand"

# No binding at all: the files alone, and nothing registered.
msiexec 0 /i "$msi" ENDPOINT=none
[[ -f $installed/apo-endpoint.exe ]] || fail "the install without a binding installed no files"
wine "$installed/apo-endpoint.exe" check "$guid" >"$work/check.txt" 2>&1 &&
  fail "check after the install without a binding ended 0: $(tr -d '\r' <"$work/check.txt")"
regq "$endpoint\\FxProperties" >/dev/null 2>&1 && fail "the install without a binding bound the effect"
msiexec 0 /x "$msi"
as_before "the uninstall without a binding"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "msi: every case passed"
