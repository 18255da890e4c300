# Sourced by the host's Wine tests after wine_env.sh, with `bin` the folder of apo-host.exe and
# spectrum-view.exe: a failure count that `fail` adds to, and the programs and Wine's paths.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

host() { wine "$bin/apo-host.exe" "$@"; }
view() { wine "$bin/spectrum-view.exe" "$@" | tr -d '\r'; }
win() { winepath -w "$1"; }
