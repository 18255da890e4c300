# Sourced by the suite's scripts that check: a failure count that `fail` adds to, and the check
# of a run that fails with one line. A script ends non-zero when `failures` is not 0.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# fails_with_one_line STATUS START CAUSE COMMAND...: COMMAND ends with STATUS and one line on
# standard error that starts with START and holds CAUSE; the line, without its carriage return,
# is left in $said, the standard output in $out. What the run must leave alone (its outputs, the
# registry) each script checks itself.
fails_with_one_line() {
  local status=$1 start=$2 cause=$3 got=0 errors
  shift 3
  errors=$(mktemp)
  out=$("$@" 2>"$errors" | tr -d '\r'; exit "${PIPESTATUS[0]}") || got=$?
  said=$(tr -d '\r' <"$errors")
  [[ $got -eq $status ]] || fail "$*: ended with $got, not $status: $said"
  [[ $(wc -l <"$errors") -eq 1 && $said == "$start"*"$cause"* ]] ||
    fail "$*: not one line that starts with '$start' and holds '$cause': $said"
  rm -f "$errors"
}
