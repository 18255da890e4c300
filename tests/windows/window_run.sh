#!/usr/bin/env bash
# window_run.sh PREFIX ARCH PROGRAM: the window tests on a virtual X display of their own
# (Debian's xvfb), with the prefix's wineserver started on that display and ended before it
# goes. With SPECTRUM_WINDOW_PNG=FILE set, the live window's capture is also written there.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
program=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"
command -v xvfb-run >/dev/null || { echo "the window tests need a virtual display: install xvfb and xauth" >&2; exit 1; }

# A wineserver of an earlier test runs without a display; its desktop would have none.
wineserver -k 2>/dev/null || true
bmp=
if [[ -n ${SPECTRUM_WINDOW_PNG:-} ]]; then
  bmp=$(mktemp --suffix=.bmp)
  SPECTRUM_WINDOW_BMP=$(winepath -w "$bmp")
  export SPECTRUM_WINDOW_BMP
  wineserver -k 2>/dev/null || true
fi
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '"$1" "$2"; status=$?; wineserver -k 2>/dev/null; exit $status' \
  run "$wine_loader" "$program" || status=$?
if [[ -n $bmp ]]; then
  python3 "$here/bmp_to_png.py" "$bmp" "$SPECTRUM_WINDOW_PNG"
  rm -f "$bmp"
fi
exit $status
