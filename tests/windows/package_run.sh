#!/usr/bin/env bash
# package_run.sh FOLDER ARCH CMAKE CPACK BUILD VERSION FILE...: the build's zip made by cpack,
# named for VERSION and ARCH, holding one folder of that name with exactly FILE..., unpacked into
# a fresh prefix of its own (FOLDER/prefix, on drive C:) and run there: each tool says VERSION,
# apo-host.exe runs a short sweep through the package's modules and spectrum-view.exe --once
# reads the zero record the run left on the capture endpoint. The unpacked folder stays for the
# tests that follow.
set -euo pipefail
folder=$1 WINE_ARCH=$2 cmake=$3 cpack=$4 build=$5 version=$6
shift 6
WINE_PREFIX_DIR=$folder/prefix
here=$(dirname "$0")
source "$here/wine_env.sh"
source "$here/host_tools.sh"

rm -rf "$folder"
mkdir -p "$folder"
"$cpack" --config "$build/CPackConfig.cmake" -B "$folder/made" >/dev/null
name=VEDUDUZO-$version-$WINE_ARCH
made=$(cd "$folder/made" && ls -- *.zip)
[[ $made == "$name.zip" ]] || { echo "FAIL: cpack made $made, not $name.zip" >&2; exit 1; }

bash "$here/wine_prefix.sh" create "$WINE_PREFIX_DIR" "$WINE_ARCH"
trap 'wineserver -k 2>/dev/null || true' EXIT
drive=$WINE_PREFIX_DIR/drive_c
mkdir "$drive/unpacked"
(cd "$drive/unpacked" && "$cmake" -E tar xf "$folder/made/$made")
[[ $(ls "$drive/unpacked") == "$name" ]] || fail "the zip holds more than the folder $name: $(ls "$drive/unpacked")"
package=$drive/unpacked/$name
expected=$(printf '%s\n' "$@" | sort)
listed=$(cd "$package" && find . -mindepth 1 ! -type d -printf '%P\n' | sort)
[[ $listed == "$expected" ]] || fail "the files are not the product's: $(diff <(echo "$expected") <(echo "$listed") || true)"
[[ $(head -1 "$package/README.txt") == "VEDUDUZO $version for Windows ($WINE_ARCH)"$'\r' ]] ||
  fail "the README does not start with the version in CRLF: $(head -1 "$package/README.txt")"

bin=$package
for tool in apo-host spectrum-view apo-endpoint; do
  said=$(wine "$bin/$tool.exe" --version | tr -d '\r')
  [[ $said == "$tool $version" ]] || fail "$tool.exe --version says: $said"
done
mkdir "$drive/run"
cd "$drive/run"
host --seconds 1 --output sweep.wav >summary.txt || fail "apo-host.exe failed: $(cat summary.txt)"
[[ $(stat -c %s sweep.wav 2>/dev/null || echo 0) -gt $((48000 * 2 * 4)) ]] || fail "apo-host.exe wrote no second of audio"
[[ $(view --once) == "zero "* ]] || fail "the capture endpoint's store does not hold the zero record"
exit $((failures > 0))
