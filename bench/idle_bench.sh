#!/usr/bin/env bash
# Idle figures of the program against a bare WebKitGTK window (bench/hello_webkit.c) in the same
# run, on a virtual display of its own, and the page's initial script and first-paint ratio.
# It reports figures and asserts nothing.
#
#     bench/idle_bench.sh [--seconds S] [--loads N]
#
# - CPU and wake-ups: the main process only (not its web processes), over S seconds (default 20)
#   after a settling time: CPU is utime+stime from /proc/PID/stat, wake-ups are the voluntary and
#   involuntary context switches of each thread from /proc/PID/task/*/status, summed (a thread
#   that ends inside the window is not counted).
# - "card shown, no device": the real program (tarvexon-config) with this machine's own ports.
# - "connected and silent": bench-only window_bench, the same shell, page and core as the
#   window-rig tests, connected from the card to a simulated Kesto V4 (its own process, not
#   counted) that sends nothing unasked.
# - Commit to first paint: the page's first-contentful-paint entry minus its navigation entry's
#   responseStart (the first byte of the document, when the load commits), median of N loads
#   (default 20), the same script in both windows; the program's page is measured in window_bench.
# - Initial JS: the scripts the built index.html names (the entry, which it starts once the
#   pre-rendered card is drawn, and any preloads), raw and gzip -9; the panels come later.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
loads=20
settle=6
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --loads) loads="$2"; shift 2 ;;
    *) echo "usage: bench/idle_bench.sh [--seconds S] [--loads N]" >&2; exit 2 ;;
  esac
done

source scripts/node.sh
qorv_use_project_node
build=build/default
cmake --preset default >/dev/null
cmake --build --preset default -j4 --target tarvexon-config window_bench hello_webkit >/dev/null

tmp="$(mktemp -d)"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of its own.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "idle_bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$tmp/display")" GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY
tck="$(getconf CLK_TCK)"

# Writes the process's state now to file $2: "cpu <ticks>", "at <seconds>", and "<tid> <context
# switches>" for each of its threads.
sample() {
  local stat fields task
  stat="$(cat "/proc/$1/stat")"
  read -ra fields <<<"${stat##*) }"
  {
    echo "cpu $((fields[11] + fields[12]))"
    echo "at $(date +%s.%N)"
    for task in /proc/"$1"/task/*; do
      awk -v tid="${task##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { if (NR) print tid, s }' "$task/status" 2>/dev/null || true
    done
  } >"$2"
}

# Prints "<cpu %> <wake-ups per second>" of the process over the window. Wake-ups: each thread's
# switches since the first sample (all of them for a thread started since); a thread that ended
# inside the window is not counted.
measure() {
  sleep "$settle"
  sample "$1" "$tmp/before"
  sleep "$seconds"
  sample "$1" "$tmp/after"
  awk -v tck="$tck" '
    FNR == NR { first[$1] = $2; next }
    $1 == "cpu" { cpu = $2 - first["cpu"]; next }
    $1 == "at" { wall = $2 - first["at"]; next }
    { switches += $2 - (($1 in first) ? first[$1] : 0) }
    END { printf "%.2f %.1f\n", 100 * cpu / tck / wall, switches / wall }' "$tmp/before" "$tmp/after"
}

# Waits for the line "ready" in a program's output.
await_ready() {
  for _ in $(seq 1800); do
    grep -qx ready "$1" && return 0
    kill -0 "$2" 2>/dev/null || { echo "idle_bench: $3 ended early:" >&2; cat "$1" "$1.err" >&2; exit 1; }
    sleep 0.1
  done
  echo "idle_bench: $3 never got ready" >&2; exit 1
}

median() { grep '^paint ' "$1" | awk '{ print $2 }' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# idle NAME OUTPUT WAIT PROGRAM ARGS...: starts the program, waits for its "ready" line when WAIT
# is "ready", measures it idle into $cpu and $wake, and ends it.
idle() {
  local name="$1" out="$2" wait="$3"
  shift 3
  echo "$name: idle for ${seconds} s" >&2
  "$@" >"$out" 2>"$out.err" &
  local pid=$!
  started+=("$pid")
  [ "$wait" = ready ] && await_ready "$out" "$pid" "$name"
  read -r cpu wake < <(measure "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

idle "bare window ($loads loads first)" "$tmp/bare" ready "$build/bench/hello_webkit" --loads "$loads"
bare_cpu=$cpu bare_wake=$wake bare_paint="$(median "$tmp/bare")"
idle "the program, card shown, no device" "$tmp/app" start "$build/app/src/shell/tarvexon-config"
card_cpu=$cpu card_wake=$wake
idle "window_bench ($loads loads, then connected)" "$tmp/rig" ready "$build/app/tests/window_rig/window_bench" --loads "$loads"
conn_cpu=$cpu conn_wake=$wake page_paint="$(median "$tmp/rig")"

# The page's initial scripts: every script that index.html names (its entry, started once the
# card is drawn, and any preloads), without the panels' chunks that the entry fetches later.
dist="$build/app/ui/dist"
raw=0 gz=0 files=()
while read -r file; do
  files+=("$file")
  raw=$((raw + $(stat -c %s "$dist$file")))
  gz=$((gz + $(gzip -9 -c "$dist$file" | wc -c)))
done < <(grep -oE '/assets/[^"]+\.js' "$dist/index.html" | sort -u)
all_raw=0
for f in "$dist"/assets/*.js; do all_raw=$((all_raw + $(stat -c %s "$f"))); done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
kb() { awk -v n="$1" 'BEGIN { printf "%.1f KB", n / 1024 }'; }

printf '\n%-42s %12s %12s %8s  %s\n' "figure (${seconds} s idle; paint: median of ${loads})" program "bare window" ratio target
printf '%-42s %12s %12s %8s  %s\n' "card shown, no device: CPU %" "$card_cpu" "$bare_cpu" "$(ratio "$card_cpu" "$bare_cpu")" "<= 2x"
printf '%-42s %12s %12s %8s  %s\n' "card shown, no device: wake-ups/s" "$card_wake" "$bare_wake" "$(ratio "$card_wake" "$bare_wake")" "<= 15/s"
printf '%-42s %12s %12s %8s  %s\n' "connected and silent: CPU %" "$conn_cpu" "$bare_cpu" "$(ratio "$conn_cpu" "$bare_cpu")" ""
printf '%-42s %12s %12s %8s  %s\n' "connected and silent: wake-ups/s" "$conn_wake" "$bare_wake" "$(ratio "$conn_wake" "$bare_wake")" "<= 45/s"
printf '%-42s %12s %12s %8s  %s\n' "commit to first paint, ms" "$page_paint" "$bare_paint" "$(ratio "$page_paint" "$bare_paint")" "<= 1.3x"
printf '%-42s %12s %12s %8s  %s\n' "initial JS, gzip (${#files[@]} file(s))" "$(kb "$gz")" "" "" "<= 100 KB"
printf '%-42s %12s %12s %8s  %s\n' "initial JS, raw (all chunks: $(kb "$all_raw"))" "$(kb "$raw")" "" "" ""
