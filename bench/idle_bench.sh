#!/usr/bin/env bash
# The program idle with its selection card shown, set beside the floor of what the card needs: a
# bare WebKitGTK window whose page makes the card's port-list call (one call at a time, answered
# once a bare scan of the same ports is done, the next one second after the answer, the document
# changed only when the answer changes; bench/floor_window.c and bench/floor_scan.c). On a
# virtual display of its own; it reports figures and asserts nothing.
#
#     bench/idle_bench.sh [--seconds S] [--pairs N] [--starts N]
#
# - Idle: the program (tarvexon-config, this machine's own ports) and the floor window, each a
#   fresh process given a settling time, measured for S seconds (default 10) in alternating
#   windows, program then floor, N pairs (default 3), so that both see the same machine.
#   Wake-ups are voluntary context switches (a thread going to sleep and being woken again), per
#   thread from /proc/PID/task/*/status; CPU is each thread's time on a CPU from
#   /proc/PID/task/*/schedstat (nanoseconds: /proc/PID/stat counts 10 ms ticks, a fifth of the
#   idle figure over a 10 s window). Both are sampled every second and summed per thread (a
#   thread that ends inside the window loses only its last second; one that starts in it counts
#   whole). "main process" is the program's own process; "web processes" are its descendants
#   (WebKit's web and network processes and their sandbox). The load (1-minute average from /proc/loadavg) stands beside
#   each window and, as the mean over the windows, beside each figure.
# - First paint: the first load in a fresh process, N of each (default 5), alternating: the
#   page's first-contentful-paint entry after its navigation start (the asset scheme reports no
#   responseStart), and after the process was started. The program's page is shown by
#   window_bench (the same window, page and core). The page's module script is fixed, so the
#   ratio is a figure, not a target.
# - Scripts: what the built page runs before its first paint (inline scripts and any script
#   file index.html names) and what it loads right after (the entry that the inline starter
#   imports once the page has painted, with the chunks it imports statically), raw and gzip -9.
#   The panels' chunks come later.
# - Targets: the program's main process at most 1.25x the floor's wake-ups and CPU (the card
#   asks nothing of the program beyond the floor's call and scan). No other figure has one.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
pairs=3
starts=5
settle=10
usage() { echo "usage: bench/idle_bench.sh [--seconds S] [--pairs N] [--starts N]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds | --pairs | --starts)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
      declare "${1#--}=$2"
      shift 2
      ;;
    *) usage ;;
  esac
done

source scripts/node.sh
qorv_use_project_node
build=build/default
cmake --preset default >/dev/null
cmake --build --preset default -j4 --target tarvexon-config window_bench floor_window >/dev/null
program="$build/app/src/shell/tarvexon-config"
page_bench="$build/app/tests/window_rig/window_bench"
floor="$build/bench/floor_window"

tmp="$(mktemp -d)"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
# Ends one of ours and drops its id, which the system may hand to another process afterwards.
finish() {
  local pid="$1" kept=() p
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for p in "${started[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  started=("${kept[@]}")
}

# A display of its own.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
started+=("$xvfb")
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "idle_bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$tmp/display")" GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY

# Running, not ended and waiting to be reaped.
alive() { [ -r "/proc/$1/stat" ] && ! grep -q ') Z ' "/proc/$1/stat" 2>/dev/null; }
# Why a program failed: its error output, and the display server's state.
failed() {
  echo "idle_bench: $1:" >&2
  cat "$2" >&2
  alive "$xvfb" || { echo "idle_bench: the display server (Xvfb) had ended:" >&2; cat "$tmp/xvfb.log" >&2; }
  exit 1
}
load() { cut -d ' ' -f 1 /proc/loadavg; }

# The process and its descendants: "<pid> main" for the process, "<pid> web" for the others.
tree() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      print root, "main"
      for (changed = 1; changed;) {
        changed = 0
        for (p in parent) if (!(p in seen) && (parent[p] == root || parent[p] in seen)) { seen[p] = 1; changed = 1; print p, "web" }
      }
    }'
}

# Appends the tree's state now to file $2: "at <s>", "proc <role> <pid> <name>" per process and
# "task <role> <pid> <tid> <voluntary switches> <ns on a CPU> <name>" per thread.
sample() {
  local pid role
  echo "at $(date +%s.%N)" >>"$2"
  while read -r pid role; do
    echo "proc $role $pid $(tr ' ' '_' <"/proc/$pid/comm" 2>/dev/null || echo gone)"
    # A thread (or a web process) may end between the listing and the read: grep then says 2,
    # which must not end the bench; the thread is left out of that sample.
    { grep -sH -e '^Name:' -e '^voluntary_ctxt_switches:' /proc/"$pid"/task/*/status || true
      grep -sH '' /proc/"$pid"/task/*/schedstat || true; } |
      awk -v role="$role" -v pid="$pid" '
        { split($0, path, "/"); tid = path[5]; seen[tid] = 1 }
        / *Name:/ { line = $0; sub(/^[^:]*:Name:[ \t]*/, "", line); gsub(/ /, "_", line); name[tid] = line; next }
        /:voluntary_ctxt_switches:/ { switches[tid] = $2; next }
        /schedstat:/ { sub(/^[^:]*:/, ""); ns[tid] = $1 }
        END { for (t in seen) if ((t in switches) && (t in ns)) print "task", role, pid, t, switches[t], ns[t], name[t] }'
  done < <(tree "$1") >>"$2"
}

# Sums the samples of file $1 over the window: per thread the growth from one sample to the
# next (a thread first seen after the first sample: all of it). Prints "total <role> <cpu %>
# <wake-ups/s>" and "thread <group> <cpu %> <wake-ups/s>" lines, where a group is "main" for the
# main thread, "(unnamed)" for threads named after the process, or the thread's name with its
# trailing number as "*"; threads of the web processes are grouped as "web:<process>".
summarise() {
  awk '
    $1 == "at" { if (first == "") first = $2; last = $2; n++; next }
    $1 == "proc" { if ($2 == "main") mainname = $4; procname[$3] = $4; next }
    $1 == "task" {
      key = $4
      if (n > 1) {
        woke = $5 - ((key in prev) ? prev[key] : 0)
        ran = $6 - ((key in prevns) ? prevns[key] : 0)
        if ($2 == "web") group = "web:" procname[$3]
        else if ($3 == $4) group = "main"
        else if ($7 == mainname) group = "(unnamed)"
        else { group = $7; sub(/-?[0-9]+$/, "-*", group) }
        wake[$2] += woke; cpu[$2] += ran
        gwake[group] += woke; gcpu[group] += ran
      }
      prev[key] = $5; prevns[key] = $6
    }
    END {
      wall = last - first
      for (r in wake) printf "total %s %.2f %.1f\n", r, cpu[r] / 1e7 / wall, wake[r] / wall
      for (g in gwake) printf "thread %s %.2f %.1f\n", g, gcpu[g] / 1e7 / wall, gwake[g] / wall
    }' "$1"
}

# idle SIDE PROGRAM ARGS...: one window: starts the program, lets it settle, samples it every
# second for the window, ends it, and appends its summary to $tmp/SIDE.idle.
idle() {
  local side="$1" pid i at samples="$tmp/$1.samples"
  shift
  "$@" >"$tmp/$side.out" 2>"$tmp/$side.err" &
  pid=$!
  started+=("$pid")
  sleep "$settle"
  alive "$pid" || failed "$side ended early" "$tmp/$side.err"
  : >"$samples"
  at="$(date +%s.%N)"
  for ((i = 0; i <= seconds; i++)); do
    sample "$pid" "$samples"
    sleep "$(awk -v at="$at" -v i="$i" -v now="$(date +%s.%N)" 'BEGIN { d = at + i + 1 - now; print (d > 0 ? d : 0) }')"
  done
  alive "$pid" || failed "$side ended inside its window" "$tmp/$side.err"
  finish "$pid"
  { echo "window $(load)"; summarise "$samples"; } >>"$tmp/$side.idle"
}

# paint SIDE PROGRAM ARGS...: one fresh process's first load; appends "paint <ms> <ms after
# start> <load>" to $tmp/SIDE.paint.
paint() {
  local side="$1" pid line begun
  shift
  begun="$(date +%s%3N)"
  "$@" >"$tmp/paint.out" 2>"$tmp/paint.err" &
  pid=$!
  started+=("$pid")
  for _ in $(seq 600); do
    line="$(grep -m 1 '^paint ' "$tmp/paint.out" || true)"
    [ -n "$line" ] && break
    alive "$pid" || break
    sleep 0.1
  done
  finish "$pid"
  # It may have printed its line just before it ended.
  [ -n "$line" ] || line="$(grep -m 1 '^paint ' "$tmp/paint.out" || true)"
  [ -n "$line" ] || failed "$side never painted" "$tmp/paint.err"
  read -r _ ms epoch <<<"$line"
  echo "paint $ms $(awk -v e="$epoch" -v b="$begun" 'BEGIN { printf "%.0f", e - b }') $(load)" >>"$tmp/$side.paint"
}

begun_at="$(uptime)"
echo "idle_bench: $begun_at" >&2
read -r scan_seconds scan_answer < <("$floor" --scan)
for ((p = 1; p <= pairs; p++)); do
  echo "idle_bench: pair $p of $pairs: the program, then the floor, ${seconds} s each" >&2
  idle program "$program"
  idle floor "$floor"
done
echo "idle_bench: first loads, $starts fresh processes each" >&2
for ((s = 1; s <= starts; s++)); do
  paint program "$page_bench"
  paint floor "$floor"
done

# Means over the windows of one side: "<role> <cpu %> <wake-ups/s>", "thread <group> <w/s>",
# "load <mean>".
means() {
  awk '
    $1 == "window" { windows++; load += $2 }
    $1 == "total" { cpu[$2] += $3; wake[$2] += $4 }
    $1 == "thread" { tc[$2] += $3; tw[$2] += $4 }
    END {
      for (r in cpu) printf "%s %.2f %.1f\n", r, cpu[r] / windows, wake[r] / windows
      for (g in tw) printf "thread %s %.2f %.1f\n", g, tc[g] / windows, tw[g] / windows
      printf "load %.2f\n", load / windows
    }' "$1"
}
means "$tmp/program.idle" >"$tmp/program.mean"
means "$tmp/floor.idle" >"$tmp/floor.mean"
pick() { awk -v k="$2" -v f="$3" '$1 == k { print $f; found = 1 } END { if (!found) print "-" }' "$1"; }
median() { awk -v f="$2" '{ print $f }' "$1" | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mean_load() { awk '{ s += $NF } END { printf "%.2f", s / NR }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b > 0) printf "%.2fx", a / b; else print "-" }'; }
# "met" or "MISSED" against a ratio target.
verdict() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { if (a == "-" || b <= 0) print "-"; else print (a / b <= t) ? "met" : "MISSED" }'; }

row() { printf '%-34s %10s %10s %8s %6s %6s  %s\n' "$@"; }
figure() {
  local label="$1" role="$2" field="$3" target="$4" a b
  a="$(pick "$tmp/program.mean" "$role" "$field")"
  b="$(pick "$tmp/floor.mean" "$role" "$field")"
  row "$label" "$a" "$b" "$(ratio "$a" "$b")" "$(pick "$tmp/program.mean" load 2)" "$(pick "$tmp/floor.mean" load 2)" \
    "${target:+<= ${target}x floor: $(verdict "$a" "$b" "$target")}"
}

echo
echo "at the start: $begun_at"
echo "floor scan of this machine's ports: ${scan_seconds} s, answer ${scan_answer}"
echo
row "idle, card shown: $pairs x ${seconds} s pairs" program floor ratio load load target
figure "main process wake-ups/s" main 3 1.25
figure "main process CPU %" main 2 1.25
figure "web processes wake-ups/s" web 3 ""
figure "web processes CPU %" web 2 ""
echo
thread_rate() { awk -v g="$2" '$1 == "thread" && $2 == g { print $4 "/s " $3 "%"; f = 1 } END { if (!f) print "-" }' "$1"; }
printf '%-34s %14s %14s\n' "threads: wake-ups, CPU" program floor
{ grep '^thread ' "$tmp/program.mean" | cut -d ' ' -f 2; grep '^thread ' "$tmp/floor.mean" | cut -d ' ' -f 2; } |
  sort -u | while read -r group; do
    printf '%-34s %14s %14s\n' "  $group" "$(thread_rate "$tmp/program.mean" "$group")" "$(thread_rate "$tmp/floor.mean" "$group")"
  done
echo
echo "windows (wake-ups/s and CPU % of the main process, then of the web processes; load):"
for side in program floor; do
  awk -v side="$side" '
    $1 == "window" { if (n) print line; n++; line = sprintf("  %-8s %d: load %s", side, n, $2) }
    $1 == "total" { line = line sprintf("  %s %s/s %s %%", $2, $4, $3) }
    END { if (n) print line }' "$tmp/$side.idle"
done

# The built page's scripts: inline ones and named files before the paint, the starter's import
# and its static imports right after.
dist="$build/app/ui/dist"
sizes() { # FILE... -> "<raw> <gzip>"
  local raw=0 gz=0 f
  for f in "$@"; do
    raw=$((raw + $(stat -c %s "$f")))
    gz=$((gz + $(gzip -9 -c "$f" | wc -c)))
  done
  echo "$raw $gz"
}
perl -0ne 'while (/<script\b[^>]*>(.*?)<\/script>/gs) { print $1 if length $1 }' "$dist/index.html" >"$tmp/inline.js"
mapfile -t named < <(grep -oE '<script[^>]* src="[^"]+"' "$dist/index.html" | grep -oE 'src="[^"]+"' | cut -d '"' -f 2)
before_files=("$tmp/inline.js")
for f in "${named[@]}"; do before_files+=("$dist$f"); done
mapfile -t after < <(grep -oE 'import\("/assets/[^"]+\.js"\)' "$tmp/inline.js" | cut -d '"' -f 2)
# Static imports at a chunk's head, followed to the end.
for ((i = 0; i < ${#after[@]}; i++)); do
  while read -r imported; do
    imported="/assets/${imported#./}"
    [[ " ${after[*]} " == *" $imported "* ]] || after+=("$imported")
  done < <(perl -0ne 'while (/\G\s*import\s*(?:[^;"]*?from\s*)?"([^"]+)";/gc) { print "$1\n" }' "$dist${after[$i]}")
done
after_files=()
for f in "${after[@]}"; do after_files+=("$dist$f"); done
read -r before_raw before_gz < <(sizes "${before_files[@]}")
if [ ${#after_files[@]} -gt 0 ]; then read -r after_raw after_gz < <(sizes "${after_files[@]}"); else after_raw=0 after_gz=0; fi
kb() { awk -v n="$1" 'BEGIN { printf "%.1f KB", n / 1024 }'; }

echo
row "first load, $starts fresh processes" program floor ratio load load ""
pm="$(median "$tmp/program.paint" 2)" fm="$(median "$tmp/floor.paint" 2)"
row "first paint after navigation, ms" "$pm" "$fm" "$(ratio "$pm" "$fm")" "$(mean_load "$tmp/program.paint")" "$(mean_load "$tmp/floor.paint")" ""
pm="$(median "$tmp/program.paint" 3)" fm="$(median "$tmp/floor.paint" 3)"
row "first paint after start, ms" "$pm" "$fm" "$(ratio "$pm" "$fm")" "" "" ""
echo "  each (after navigation, after start, load):"
for side in program floor; do
  printf '  %-8s %s\n' "$side" "$(awk '{ printf "%s%.1f/%s/%s", sep, $2, $3, $4; sep = "  " }' "$tmp/$side.paint")"
done
echo
echo "page scripts (built index.html):"
printf '  %-32s %s raw, %s gzip (inline: %s B; files: %s)\n' "before the first paint" "$(kb "$before_raw")" \
  "$(kb "$before_gz")" "$(stat -c %s "$tmp/inline.js")" "${named[*]:-none}"
printf '  %-32s %s raw, %s gzip (%s)\n' "right after it" "$(kb "$after_raw")" "$(kb "$after_gz")" "${after[*]:-none}"
echo
echo "at the end:   $(uptime)"
