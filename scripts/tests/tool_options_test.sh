#!/usr/bin/env bash
# The development tools' command lines: --help, and every option they do not take refused with
# status 2 and a usage line, before any work starts.
#   tool_options_test.sh HARDWARE_FUZZ POLL_BENCH
set -uo pipefail
fuzz="$(realpath "$1")" bench="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'v\r\nTarvexon RF Receiver 4.2\r\n' >"$work/input.bin"

passed=0 failed=0
# Each row: tool, expected status, a text the output (standard output and error) must hold, and
# the arguments. A bench row that is not refused would run the whole bench: none is.
while IFS='|' read -r tool status expected args; do
  [ -z "$tool" ] && continue
  program="$fuzz"
  [ "$tool" = bench ] && program="$bench"
  args="${args//@WORK@/$work}"
  read -ra argv <<<"$args"
  output="$(cd "$work" && timeout 60 "$program" "${argv[@]}" 2>&1)"
  got=$?
  if [ "$got" -eq "$status" ] && grep -qF -- "$expected" <<<"$output"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $tool $args: status $got (expected $status), output:"
    echo "$output"
  fi
done <<'TABLE'
fuzz|0|usage: hardware_fuzz [--seconds N]|--help
fuzz|0|targets: parsers, kesto_v4_poll|-h
fuzz|2|hardware_fuzz: --seconds needs a value|--seconds
fuzz|2|hardware_fuzz: --seconds ten: not a number|--seconds ten
fuzz|2|hardware_fuzz: --seconds -5: not a number of 0 or more|--seconds -5
fuzz|2|hardware_fuzz: --seed 12x: not a whole number|--seed 12x
fuzz|2|hardware_fuzz: unknown option '--second'|--second 5
fuzz|2|hardware_fuzz: unknown target 'nothing'|--target nothing --count 1 --seed 1
fuzz|2|hardware_fuzz: cannot read /no/such/file: No such file or directory|/no/such/file
fuzz|2|usage: hardware_fuzz|/no/such/file
fuzz|2|hardware_fuzz: --count and --seconds exclude each other|--seed 1 --count 1 --seconds 1
fuzz|2|hardware_fuzz: files are read with --target only|--seconds 1 @WORK@/input.bin
fuzz|0|1 inputs, no fault|@WORK@/input.bin
fuzz|0|20 inputs, no fault|--seed 7 --count 20 --target parsers
fuzz|2|hardware_fuzz: --inputs is mixed or streams|--inputs all --seed 1 --count 1
fuzz|2|hardware_fuzz: files are read with --target only|--inputs streams @WORK@/input.bin
fuzz|0|3 inputs, no fault|--inputs streams --seed 7 --count 3 --target parsers
bench|0|usage: poll_bench [--lines N] [--settings N] [--idle-seconds S]|--help
bench|2|poll_bench: --lines needs a value|--lines
bench|2|poll_bench: --lines many: not a whole number|--lines many
bench|2|poll_bench: --idle-seconds nan: not a number of 0 or more|--idle-seconds nan
bench|2|poll_bench: unknown option '--line'|--line 10
bench|2|poll_bench: unexpected argument 'fast'|fast
bench|2|usage: poll_bench|--lines 10 extra
TABLE

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
