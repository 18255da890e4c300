#!/usr/bin/env bash
# linux_package.sh tarball|install CMAKE CPACK BUILD VERSION FILE...: the build's .tar.gz (cpack)
# or its installed tree (cmake --install --prefix), made in a fresh folder outside the build
# tree: exactly FILE..., every ELF with the one RUNPATH $ORIGIN, and the tools run from there,
# each saying VERSION, with nothing looked up or loaded from the build tree.
set -euo pipefail
how=$1 cmake=$2 cpack=$3 build=$4 version=$5
shift 5
build=$(realpath "$build")
expected=$(printf '%s\n' "$@" | sort)
work=$(mktemp -d "${TMPDIR:-/tmp}/veduduzo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

case $how in
  tarball)
    "$cpack" --config "$build/CPackConfig.cmake" -B "$work/made" >/dev/null
    name=VEDUDUZO-$version-linux-$(uname -m)
    made=$(cd "$work/made" && ls -- *.tar.gz)
    [[ $made == "$name.tar.gz" ]] || { echo "FAIL: cpack made $made, not $name.tar.gz" >&2; exit 1; }
    mkdir "$work/unpacked"
    tar -xzf "$work/made/$made" -C "$work/unpacked"
    [[ $(ls "$work/unpacked") == "$name" ]] || fail "the tarball holds more than the folder $name: $(ls "$work/unpacked")"
    root=$work/unpacked/$name
    ;;
  install)
    "$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
    root=$work/prefix
    ;;
esac

listed=$(cd "$root" && find . -mindepth 1 ! -type d -printf '%P\n' | sort)
[[ $listed == "$expected" ]] || fail "the files are not the product's: $(diff <(echo "$expected") <(echo "$listed") || true)"

for file in "$@"; do
  paths=$(readelf -d "$root/$file" | grep -E '\((RUNPATH|RPATH)\)' || true)
  [[ $paths == *'(RUNPATH)'*'Library runpath: [$ORIGIN]' && $(wc -l <<<"$paths") -eq 1 ]] ||
    fail "$file does not find its libraries through \$ORIGIN alone: $paths"
done

mkdir "$work/run"
cd "$work/run"
for tool in apo-host spectrum-view spectrum-replay; do
  said=$("$root/bin/$tool" --version) || fail "$tool --version failed"
  [[ $said == "$tool $version" ]] || fail "$tool --version says: $said"
done
# The loader's trace names every folder searched and every object loaded.
LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loads" "$root/bin/apo-host" --seconds 1 --output x.wav --store-folder "" >summary ||
  fail "apo-host failed: $(cat summary)"
[[ $(stat -c %s x.wav 2>/dev/null || echo 0) -gt $((48000 * 2 * 4)) ]] || fail "apo-host wrote no second of audio"
loads=$(cat "$work"/loads.*)
! grep -F "$build" <<<"$loads" || fail "the loader looked in the build tree"
for object in libplatform.so VEDUDUZO.DLL DIRIVAVE.DLL; do
  grep -qF "calling init: $root/bin/$object" <<<"$loads" || fail "$object was not loaded from $root/bin"
done
exit $((failures > 0))
