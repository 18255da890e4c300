# Sourced by the suite's scripts that check: a failure count that `fail` adds to, and the check
# of a run that fails with one line. A script ends non-zero when `failures` is not 0.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# started COMMAND...: COMMAND, run once more when it ended non-zero without a word on either
# stream. That is Wine failing to start a program (seen under load, about once in a thousand
# runs, the program never reached); every failure of the suite's programs says why. The outputs
# reach the caller's streams after the run.
started() {
  local out err status
  out=$(mktemp) err=$(mktemp)
  "$@" >"$out" 2>"$err"
  status=$?
  if [[ $status != 0 && ! -s $out && ! -s $err ]]; then
    "$@" >"$out" 2>"$err"
    status=$?
  fi
  cat "$out" && cat "$err" >&2
  rm -f "$out" "$err"
  return $status
}

# fails_with_one_line STATUS START CAUSE COMMAND...: COMMAND ends with STATUS and one line on
# standard error that starts with START and holds CAUSE; the line, without its carriage return,
# is left in $said, the standard output in $out. What the run must leave alone (its outputs, the
# registry) each script checks itself.
fails_with_one_line() {
  local status=$1 start=$2 cause=$3 got=0 errors
  shift 3
  errors=$(mktemp)
  out=$(started "$@" 2>"$errors" | tr -d '\r'; exit "${PIPESTATUS[0]}") || got=$?
  said=$(tr -d '\r' <"$errors")
  [[ $got -eq $status ]] || fail "$*: ended with $got, not $status: $said"
  [[ $(wc -l <"$errors") -eq 1 && $said == "$start"*"$cause"* ]] ||
    fail "$*: not one line that starts with '$start' and holds '$cause': $said"
  rm -f "$errors"
}
