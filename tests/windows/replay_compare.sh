#!/usr/bin/env bash
# replay_compare.sh PREFIX ARCH WINDOWS_REPLAY LINUX_REPLAY FOLDER: runs the same files of
# analysis blocks through spectrum-replay.exe under Wine and through the Linux build's
# spectrum-replay, and requires byte-identical records.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
windows_replay=$3 linux_replay=$4 folder=$5
source "$(dirname "$0")/wine_env.sh"

if [[ ! -x $linux_replay ]]; then
  echo "no Linux spectrum-replay at $linux_replay: build the default preset first" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"
perl "$(dirname "$0")/make_blocks.pl" "$folder"
# A name past ASCII reaches the Windows build as typed.
first=$(ls "$folder"/*.blocks | head -1)
cp "$first" "$folder/Blöcke.blocks"

failures=0
for blocks in "$folder"/*.blocks; do
  name=${blocks%.blocks}
  "$linux_replay" "$blocks" >"$name.linux"
  wine "$windows_replay" "$(winepath -w "$blocks")" >"$name.windows"
  records=$(($(stat -c %s "$blocks") / 16648 * 472))
  if [[ $(stat -c %s "$name.linux") -ne $records ]]; then
    echo "FAIL: ${name##*/}: the Linux build wrote $(stat -c %s "$name.linux") bytes, not $records" >&2
    failures=$((failures + 1))
  elif ! cmp "$name.linux" "$name.windows"; then
    echo "FAIL: ${name##*/}: the records differ" >&2
    failures=$((failures + 1))
  else
    echo "${name##*/}: $records bytes, identical"
  fi
done
exit $((failures > 0))
