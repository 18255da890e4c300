#!/usr/bin/env bash
# console_run.sh PREFIX ARCH BIN: apo-host.exe's live view and spectrum-view.exe's console view
# on a pseudo-terminal under Wine, as a person in a terminal sees them (console_pty.py), on an
# empty terminal and below lines already shown, and a message with a name past ASCII.
set -euo pipefail
WINE_PREFIX_DIR=$1 WINE_ARCH=$2
bin=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"

capture=$("$wine_loader" "$bin/apo-host.exe" --list-endpoints | tr -d '\r' | awk '$2 == "capture" { print $1 }' | head -1)
[[ -n $capture ]] || { echo "FAIL: Wine lists no capture endpoint" >&2; exit 1; }
failures=0
python3 "$here/console_pty.py" apo-host 80 30 30 "$wine_loader" "$bin/apo-host.exe" --seconds 1 --pace realtime ||
  failures=$((failures + 1))
python3 "$here/console_pty.py" spectrum-view 80 30 3 "$wine_loader" "$bin/spectrum-view.exe" "$capture" ||
  failures=$((failures + 1))
# Started below a command line that wrapped, and at the bottom of a screen full of lines: views
# shorter than the terminal, which Wine's console places from its own first row, not the terminal's.
python3 "$here/console_pty.py" --typed 2 apo-host 80 50 30 "$wine_loader" "$bin/apo-host.exe" --seconds 1 --pace realtime ||
  failures=$((failures + 1))
python3 "$here/console_pty.py" --typed 49 spectrum-view 80 50 3 "$wine_loader" "$bin/spectrum-view.exe" "$capture" ||
  failures=$((failures + 1))
# A message that holds a name past ASCII, as typed.
python3 "$here/console_pty.py" --says "apo-host: cannot read Z:\\no\\such\\Größe.wav" apo-host 120 30 30 "$wine_loader" \
  "$bin/apo-host.exe" 'Z:\no\such\Größe.wav' || failures=$((failures + 1))
exit $((failures > 0))
