# Sourced: the environment of every Wine run of the suite. WINE_PREFIX_DIR and WINE_ARCH (win32
# or win64) come from the caller. No display, no debug output, no Gecko or Mono installers.
export WINEPREFIX="$WINE_PREFIX_DIR"
export WINEARCH="$WINE_ARCH"
export WINEDEBUG=-all
export DISPLAY=
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the command line in the locale's charset: UTF-8, so that a name past ASCII reaches
# a program as typed.
export LC_ALL=C.UTF-8

# A home of the suite's own beside the prefix, whose ALSA default is the null device: Wine then
# lists one render and one capture endpoint, and lists none without it.
export HOME="$WINE_PREFIX_DIR-home"
mkdir -p "$HOME"
echo 'pcm.!default { type null }' >"$HOME/.asoundrc"

# The loader of the prefix's own width. The 32-bit one, which `wine` prefers, would see a 64-bit
# prefix's system32 as its 32-bit twin and the registry through the 32-bit view.
if [[ $WINE_ARCH == win64 ]]; then
  wine_loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
else
  wine_loader=$(command -v wine)
fi
wine() { "$wine_loader" "$@"; }

# Wine's own programs by their full path, never a same-named file of the working folder. reg.exe
# through `started` of checks.sh, which every script that reads the registry sources.
wine_reg() { started wine 'C:\windows\system32\reg.exe' "$@" | tr -d '\r'; }
wine_regsvr32() { wine 'C:\windows\system32\regsvr32.exe' "$@"; }

# wine_endpoints HOST: the endpoints apo-host.exe HOST lists, printed, and the first capture and
# render endpoint's IDs and GUIDs in capture, render, capture_guid and render_guid; the run ends
# when Wine lists no endpoint of either flow.
wine_endpoints() {
  local endpoints
  endpoints=$(wine "$1" --list-endpoints | tr -d '\r')
  echo "$endpoints"
  capture=$(awk '$2 == "capture" { print $1 }' <<<"$endpoints" | head -1)
  render=$(awk '$2 == "render" { print $1 }' <<<"$endpoints" | head -1)
  capture_guid=${capture##*.}
  render_guid=${render##*.}
  [[ $capture_guid == \{*\} && $render_guid == \{*\} ]] || { echo "FAIL: Wine lists no render and capture endpoint" >&2; exit 1; }
}
