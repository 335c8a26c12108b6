#!/usr/bin/env bash
# The development scripts: cpp_format.sh, cpp_tidy.sh and under-load.sh refuse what they do not
# take (status 2 and a usage line); under-load.sh passes the command's status on, runs the busy
# processes beside it and none after it, and its stutter stops the command.
set -uo pipefail
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_root/scripts/tests/checks.sh"
under_load="$source_root/scripts/under-load.sh"

# Each row: script, a text its error output must hold, and the arguments.
while IFS='|' read -r script expected args; do
  read -ra argv <<<"$args"
  output="$(bash "$source_root/scripts/$script" "${argv[@]}" 2>&1 >/dev/null)"
  status=$?
  check "$script $args: status 2 (got $status)" test "$status" -eq 2
  check "$script $args: says $expected" grep -qF -- "$expected" <<<"$output"
done <<'TABLE'
cpp_format.sh|usage: scripts/cpp_format.sh [--fix]|check
cpp_format.sh|usage: scripts/cpp_format.sh [--fix]|--fix extra
cpp_format.sh|usage: scripts/cpp_format.sh [--fix]|--fixx
cpp_tidy.sh|usage: scripts/cpp_tidy.sh BUILD_DIR [--changed]|
cpp_tidy.sh|usage: scripts/cpp_tidy.sh BUILD_DIR [--changed]|. --change
cpp_tidy.sh|usage: scripts/cpp_tidy.sh BUILD_DIR [--changed]|. --changed extra
under-load.sh|under-load.sh: no command given|
under-load.sh|under-load.sh: no command given|-f 2 --stutter
under-load.sh|under-load.sh: -f needs a whole number|-f many true
under-load.sh|under-load.sh: -f needs a whole number|-f
under-load.sh|under-load.sh: unknown option '--stuter'|--stuter true
under-load.sh|usage: scripts/under-load.sh [-f N] [--stutter] COMMAND|--help
TABLE

bash "$under_load" -f 0 bash -c 'exit 3'
check "the command's status is passed on" test $? -eq 3
bash "$under_load" -f 0 --stutter true
check "a command that succeeds succeeds" test $? -eq 0

# How many processes are in process group $1.
group_size() {
  local n=0 file stat
  for file in /proc/[0-9]*/stat; do
    stat="$(cat "$file" 2>/dev/null)" || continue
    read -r _state _ppid pgrp _ <<<"${stat##*) }"
    [ "$pgrp" = "$1" ] && n=$((n + 1))
  done
  echo "$n"
}
export -f group_size

# The command, in a group of its own, counts the script's group: the script and its busy
# processes, one per core. The script runs in a group of its own here, so that afterwards no
# process of that group may be left.
set -m
bash "$under_load" -f 1 bash -c 'group_size "$(read -r s </proc/$PPID/stat; s="${s##*) }"; set -- $s; echo $3)" >"$1"' \
  _ "$work/group" &
script_pid=$!
set +m
wait "$script_pid"
check "the busy processes run beside the command" test "$(cat "$work/group")" -gt "$(nproc)"
for _ in $(seq 50); do
  [ "$(group_size "$script_pid")" -eq 0 ] && break
  sleep 0.1
done
check "no busy process outlives the script" test "$(group_size "$script_pid")" -eq 0

# A command that notes the time every 10 ms for 1.2 s: a stop shows as a gap of 150 ms or more.
bash "$under_load" -f 0 --stutter bash -c 'for _ in $(seq 100); do echo "${EPOCHREALTIME/./}"; sleep 0.01; done' \
  >"$work/times"
longest="$(awk 'NR > 1 && $1 - last > gap { gap = $1 - last } { last = $1 } END { print int(gap / 1000) }' "$work/times")"
check "the stutter stops the command (longest gap ${longest} ms)" test "$longest" -ge 145

checks_done
