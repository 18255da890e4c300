#!/usr/bin/env bash
# pe_layout.sh OBJDUMP NM MODULE [PROGRAM...]: the module's real-time code and data lie in its
# sections RT_CODE and RT_DATA, read from its section table and symbol table; what RT_CODE runs and
# reads stays there, read from its disassembly; and the module and every program given import
# system DLLs only, none of the compiler's runtime.
set -euo pipefail
objdump=$1 nm=$2 module=$3
shift 3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# section NAME: "start end" of the section's addresses, in hexadecimal.
section() {
  "$objdump" -h "$module" | awk -v name="$1" '$2 == name { print $4, $3 }'
}

# in_section SECTION SYMBOL: every definition of the symbol lies inside the section, the
# compiler's this-adjusting thunks to it included: the real-time thread enters through them.
in_section() {
  local range start size addresses
  range=$(section "$1")
  [[ -n $range ]] || { fail "no section $1"; return; }
  read -r start size <<<"$range"
  addresses=$("$nm" -C "$module" | grep -F " $2" | awk '{ print $1 }')
  [[ -n $addresses ]] || { fail "no symbol $2"; return; }
  for address in $addresses; do
    if ((16#$address < 16#$start || 16#$address >= 16#$start + 16#$size)); then
      fail "$2 at $address is outside $1"
    else
      echo "$2 in $1"
    fi
  done
}

in_section RT_CODE 'CROVUVIVAZA::APOProcess('
in_section RT_CODE 'CROVUVIVAZA::CalcInputFrames('
in_section RT_CODE 'CROVUVIVAZA::CalcOutputFrames('
in_section RT_CODE 'CApoBase::GetLockedSamplesPerFrame('
in_section RT_CODE 'CApoBase::GetLockedBytesPerContainer('
in_section RT_DATA 'EffectRegistration'

system_dlls='^(kernel32|advapi32|user32|gdi32|ole32|oleaut32|msvcrt|version|shell32|winmm)\.dll$'
for file in "$module" "$@"; do
  for dll in $("$objdump" -p "$file" | awk '/DLL Name:/ { print $3 }'); do
    if [[ ${dll,,} =~ $system_dlls ]]; then
      echo "${file##*/} imports $dll"
    else
      fail "${file##*/} imports $dll, not a system DLL"
    fi
  done
done
exit $((failures > 0))
