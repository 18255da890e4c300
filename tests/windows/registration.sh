#!/usr/bin/env bash
# registration.sh PREFIX ARCH MODULE: registers and unregisters the module with Wine's regsvr32
# and reads back, with Wine's reg, every entry that registration writes and the residue that
# unregistration leaves. Ends with the module registered, for the COM program.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
source "$(dirname "$0")/wine_env.sh"
module=$(winepath -w "$3")
folder=${module%\\*}\\

clsid='{8984125E-45EA-406b-AADF-465D26051E67}'
appid='{8731CA79-7E66-4a4d-8002-5B1749AE2EA5}'
libid='{F17DBB9D-155D-46C6-9F53-192F9D36779F}'
apo_parent='HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects'
apo_key="$apo_parent\\{8984125E-45EA-406B-AADF-465D26051E67}"
class_key="HKEY_CLASSES_ROOT\\CLSID\\$clsid"
typelib_key="HKEY_CLASSES_ROOT\\TypeLib\\$libid"

source "$(dirname "$0")/checks.sh"

# A key as reg shows it: its own path and its values, when it has values, then the paths of
# its subkeys.
show() { wine_reg query "$1" 2>/dev/null | sed '/^$/d' || true; }

# expect KEY: the key shows exactly the lines on standard input. The maker's copyright text is
# any text.
expect() {
  local expected actual
  expected=$(cat)
  actual=$(show "$1" | sed -E 's/^(    Copyright    REG_SZ    ).+$/\1<text>/')
  if [[ "$actual" != "$expected" ]]; then
    fail "$1"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
  fi
}

# expect_unordered KEY: the same, in any order. Wine's registry lists values by name, not in
# the order they were written.
expect_unordered() {
  local expected actual
  expected=$(LC_ALL=C sort)
  actual=$(show "$1" | sed -E 's/^(    Copyright    REG_SZ    ).+$/\1<text>/' | LC_ALL=C sort)
  if [[ "$actual" != "$expected" ]]; then
    fail "$1"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
  fi
}

expect_missing() {
  if wine_reg query "$1" >/dev/null 2>&1; then fail "$1 is still there"; fi
}

expect_empty_key() {
  wine_reg query "$1" >/dev/null 2>&1 || fail "$1 is missing"
  expect "$1" </dev/null
}

# The key was created under exactly this name: its parent lists it so.
expect_spelled() {
  show "${1%\\*}" | grep -qxF "$1" || fail "no key spelled $1"
}

register() { wine_regsvr32 /s "$@" || fail "regsvr32 $*"; }

# The table order, one line per value: name, type, data.
apo_record() {
  cat <<END
$apo_key
    FriendlyName    REG_SZ    CROVUVIVAZA
    Copyright    REG_SZ    <text>
    MajorVersion    REG_DWORD    0x1
    MinorVersion    REG_DWORD    0x0
    Flags    REG_DWORD    0xf
    MinInputConnections    REG_DWORD    0x1
    MaxInputConnections    REG_DWORD    0x1
    MinOutputConnections    REG_DWORD    0x1
    MaxOutputConnections    REG_DWORD    0x1
    MaxInstances    REG_DWORD    0xffffffff
    NumAPOInterfaces    REG_DWORD    0x1
    APOInterface0    REG_SZ    {BF4F5661-8E6A-4629-8DCD-68D0AB9A0B87}
END
}

expect_appid_entries() {
  expect_spelled "HKEY_CLASSES_ROOT\\AppID\\$appid"
  expect_spelled 'HKEY_CLASSES_ROOT\AppID\ZUVODOZA.DLL'
  expect "HKEY_CLASSES_ROOT\\AppID\\$appid" <<END
HKEY_CLASSES_ROOT\\AppID\\$appid
    (Default)    REG_SZ    ZUVODOZA
END
  expect 'HKEY_CLASSES_ROOT\AppID\ZUVODOZA.DLL' <<END
HKEY_CLASSES_ROOT\\AppID\\ZUVODOZA.DLL
    AppID    REG_SZ    $appid
END
}

# Every entry of a registration of the module at path $1.
expect_registered() {
  local path=$1 dir=${1%\\*}\\
  apo_record | expect_unordered "$apo_key"
  expect "$apo_parent" <<< "$apo_key"
  expect_appid_entries
  expect_spelled "$class_key"
  expect "$class_key" <<END
$class_key
    (Default)    REG_SZ    ROVUVIVAZA Class
$class_key\\InprocServer32
END
  expect "$class_key\\InprocServer32" <<END
$class_key\\InprocServer32
    (Default)    REG_SZ    $path
    ThreadingModel    REG_SZ    Both
END
  expect "$typelib_key\\1.0" <<END
$typelib_key\\1.0
    (Default)    REG_SZ    VEDUDUZODlllib
$typelib_key\\1.0\\409
$typelib_key\\1.0\\FLAGS
$typelib_key\\1.0\\HELPDIR
END
  expect "$typelib_key\\1.0\\409" <<< "$typelib_key\\1.0\\409\\$WINE_ARCH"
  expect "$typelib_key\\1.0\\409\\$WINE_ARCH" <<END
$typelib_key\\1.0\\409\\$WINE_ARCH
    (Default)    REG_SZ    $path
END
  expect "$typelib_key\\1.0\\HELPDIR" <<END
$typelib_key\\1.0\\HELPDIR
    (Default)    REG_SZ    $dir
END
  # The library's interfaces are neither dual nor automation ones: nothing under Interface.
  expect_missing 'HKEY_CLASSES_ROOT\Interface\{FD7F2B29-24D0-4B5C-B177-592C39F9CA10}'
  expect_missing 'HKEY_CLASSES_ROOT\Interface\{BF4F5661-8E6A-4629-8DCD-68D0AB9A0B87}'
}

# What unregistration leaves: the AppID entries and the parent keys.
expect_residue() {
  expect_empty_key "$apo_parent"
  expect_appid_entries
  expect_missing "$class_key"
  expect_missing "$typelib_key"
}

echo "registration"
register "$module"
expect_registered "$module"

echo "unregistration"
register /u "$module"
expect_residue

echo "registering twice"
register "$module"
register "$module"
expect_registered "$module"

echo "a foreign subkey under the class key, then registering over it"
wine_reg add "$class_key\\Foreign" /ve /d foreign /f >/dev/null
register "$module"
expect_registered "$module"

echo "a foreign subkey under the class key, then unregistering"
wine_reg add "$class_key\\Foreign" /ve /d foreign /f >/dev/null
register /u "$module"
expect "$class_key" <<END
$class_key
    (Default)    REG_SZ    ROVUVIVAZA Class
$class_key\\Foreign
END
expect_missing "$class_key\\InprocServer32"
expect_missing "$typelib_key"
expect_empty_key "$apo_parent"
wine_reg delete "$class_key" /f >/dev/null

echo "a module path with a single quote"
quoted=$(mktemp -d "${WINE_PREFIX_DIR%/*}/o'quote.XXXX")
cp "$3" "$quoted/"
quoted_module=$(winepath -w "$quoted/${3##*/}")
register "$quoted_module"
expect_registered "$quoted_module"
register /u "$quoted_module"
expect_residue
rm -rf "$quoted"

register "$module"
if ((failures)); then
  echo "$failures failed checks" >&2
  exit 1
fi
echo "all registration checks passed"
