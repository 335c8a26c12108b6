# Sourced by the shell tests: a temporary folder `$work` removed at exit, `check NAME COMMAND...`
# that counts and names each failure, and `checks_done`, the summary and the exit status.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() {
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name"; fi
}

checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
