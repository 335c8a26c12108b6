#!/usr/bin/env bash
# Runs a command as a busy shared machine would serve it: N busy processes per core beside it and,
# with --stutter, the command's whole process group stopped for 150 ms twice a second. Exits with
# the command's status; the busy processes end with it.
#   scripts/under-load.sh [-f N] [--stutter] COMMAND [ARGUMENT...]
set -uo pipefail

usage() {
  [ $# -eq 0 ] || echo "under-load.sh: $*" >&2
  echo "usage: scripts/under-load.sh [-f N] [--stutter] COMMAND [ARGUMENT...]" >&2
  echo "  -f N       N busy processes per core (default 1)" >&2
  echo "  --stutter  stop the command's process group for 150 ms twice a second" >&2
  exit 2
}

per_core=1 stutter=no
while [ $# -gt 0 ]; do
  case "$1" in
    -f)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || usage "-f needs a whole number"
      per_core="$2"
      shift 2 ;;
    --stutter) stutter=yes; shift ;;
    -h | --help) usage ;;
    --) shift; break ;;
    -*) usage "unknown option '$1'" ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage "no command given"

helpers=()
command_pid=""
finish() {
  [ ${#helpers[@]} -eq 0 ] || kill "${helpers[@]}" 2>/dev/null
  # Never leave the command's group stopped behind.
  [ -z "$command_pid" ] || kill -CONT -- "-$command_pid" 2>/dev/null
}
trap finish EXIT
trap '[ -z "$command_pid" ] || kill -TERM -- "-$command_pid" 2>/dev/null; exit 143' TERM INT HUP

for ((i = 0; i < per_core * $(nproc); i++)); do
  (while :; do :; done) &
  helpers+=($!)
done

# The command in a process group of its own, so that a stop reaches the processes it starts (all
# but those that make groups of their own) and none of the busy ones.
set -m
"$@" &
command_pid=$!
set +m

if [ "$stutter" = yes ]; then
  (
    while kill -0 "$command_pid" 2>/dev/null; do
      sleep 0.35
      kill -STOP -- "-$command_pid" 2>/dev/null || break
      sleep 0.15
      kill -CONT -- "-$command_pid" 2>/dev/null
    done
  ) &
  helpers+=($!)
fi

wait "$command_pid"
status=$?
command_pid=""
exit "$status"
