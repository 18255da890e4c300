# Sourced by the host's Wine tests after wine_env.sh, with `here` the folder of the scripts and
# `bin` the folder of apo-host.exe and spectrum-view.exe: the checks, the programs and Wine's paths.
source "$here/checks.sh"

host() { wine "$bin/apo-host.exe" "$@"; }
view() { wine "$bin/spectrum-view.exe" "$@" | tr -d '\r'; }
win() { started winepath -w "$1"; }
