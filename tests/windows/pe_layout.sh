#!/usr/bin/env bash
# pe_layout.sh OBJDUMP NM MODULE [PROGRAM...]: the module's real-time code and data lie in its
# sections RT_CODE and RT_DATA, read from its section table and symbol table; what RT_CODE runs and
# reads stays there, read from its disassembly; and the module and every program given import
# the system's known DLLs only: none of the compiler's runtime, nothing a program's folder can
# replace.
set -euo pipefail
objdump=$1 nm=$2 module=$3
shift 3

source "$(dirname "$0")/checks.sh"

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
# Reached through the copy chosen at construction: an indirect call, which the disassembly scan
# below cannot follow.
in_section RT_CODE 'CopyBytesSse2('
in_section RT_CODE 'CopyBytesAvx('
in_section RT_CODE 'CopyBytesAvx512('
in_section RT_CODE 'CopyBytesStringsSse2('
in_section RT_CODE 'CopyBytesStringsAvx('
in_section RT_CODE 'CopyBytesStringsAvx512('
in_section RT_DATA 'EffectRegistration'

# inside START SIZE ADDRESS: the address lies in [START, START + SIZE), all in hexadecimal.
inside() {
  ((16#$3 >= 16#$1 && 16#$3 < 16#$1 + 16#$2))
}

# Every address of the module that an instruction of RT_CODE names lies in RT_CODE or RT_DATA,
# and every direct call or jump lands in RT_CODE: a call into the rest of the module, or through
# one of its import slots, would run or read what is not resident. Addresses outside the module
# (the system's DLLs, other modules' objects reached through registers) are not the module's.
rt_code_stays_resident() {
  local image code data line at text rest target address found=0 escapes=0
  image=$("$objdump" -p "$module" | awk '$1 == "ImageBase" { base = $2 } $1 == "SizeOfImage" { print base, $2 }')
  code=$(section RT_CODE)
  data=$(section RT_DATA)
  [[ -n $code && -n $data ]] || { fail "no section RT_CODE or RT_DATA"; return; }
  while IFS= read -r line; do
    [[ $line =~ ^\ *([0-9a-f]+):$'\t'[^$'\t']*$'\t'(.+)$ ]] || continue
    found=1
    at=${BASH_REMATCH[1]} text=${BASH_REMATCH[2]}
    # A direct call or jump: its target must be code of RT_CODE.
    if [[ $text =~ ^([a-z]+\ +)?(call|jmp|j[a-z]+|loop[a-z]*)[lqw]?\ +([0-9a-f]+)\ \< ]]; then
      target=${BASH_REMATCH[3]}
      if inside $image $target && ! inside $code $target; then
        fail "RT_CODE at $at: $text: lands outside RT_CODE"
        escapes=$((escapes + 1))
      fi
      continue
    fi
    # Memory operands, absolute or relative to the instruction (their address after '#'); the
    # immediates ('$0x...') are values, not reads.
    rest=${text//\$0x/\$}
    while [[ $rest =~ (0x|\#\ )([0-9a-f]+)(.*)$ ]]; do
      address=${BASH_REMATCH[2]} rest=${BASH_REMATCH[3]}
      if inside $image $address && ! inside $code $address && ! inside $data $address; then
        fail "RT_CODE at $at: $text: reads outside RT_CODE and RT_DATA"
        escapes=$((escapes + 1))
      fi
    done
  done < <("$objdump" -d -j RT_CODE "$module")
  ((found)) || { fail "RT_CODE has no instructions"; return; }
  ((escapes)) || echo "RT_CODE calls, jumps and reads only RT_CODE and RT_DATA of the module"
}
rt_code_stays_resident

# The system's known DLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs on
# Windows; Wine keeps no such key) load from the system folder whatever the search order. Any other
# DLL that a program imports is looked for beside the program first, where a download folder may
# hold one of that name: such a DLL is loaded at run time from the system folder instead.
known_dlls='^(advapi32|clbcatq|combase|comdlg32|coml2|difxapi|gdi32|gdiplus|imagehlp|imm32|kernel32|msctf|msvcrt|normaliz|nsi|ole32|oleaut32|psapi|rpcrt4|sechost|setupapi|shcore|shell32|shlwapi|user32|wldap32|ws2_32)\.dll$'
for file in "$module" "$@"; do
  for dll in $("$objdump" -p "$file" | awk '/DLL Name:/ { print $3 }'); do
    if [[ ${dll,,} =~ $known_dlls ]]; then
      echo "${file##*/} imports $dll"
    else
      fail "${file##*/} imports $dll, which is not a known DLL: it would load from beside the program"
    fi
  done
done
exit $((failures > 0))
