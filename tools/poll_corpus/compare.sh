#!/usr/bin/env bash
# Compares what the polls of two builds make of the poll corpus. Each argument is either a file of
# records that poll_corpus wrote, or a checkout that holds tools/poll_corpus/: the tool is then
# built there in build/poll-corpus (the device library only: no shell, no tests) and run. Prints
# the counts of both, then "identical", or the first differences and where they are; exits 1 when
# they differ.
#   tools/poll_corpus/compare.sh BEFORE AFTER
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: tools/poll_corpus/compare.sh BEFORE AFTER   (each a records file or a checkout)" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The records of one argument, in $work/$2.txt.
records_of() {
  local from="$1" name="$2"
  if [ -f "$from" ]; then
    cp "$from" "$work/$name.txt"
    return
  fi
  if [ ! -f "$from/tools/poll_corpus/CMakeLists.txt" ]; then
    echo "$from: neither a records file nor a checkout with tools/poll_corpus/" >&2
    exit 2
  fi
  local build="$from/build/poll-corpus"
  echo "building poll_corpus in $build" >&2
  cmake -S "$from" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORV_BUILD_SHELL=OFF \
    -DBUILD_TESTING=OFF >"$work/$name.configure.log" 2>&1 || { cat "$work/$name.configure.log" >&2; exit 1; }
  cmake --build "$build" --target poll_corpus -j "${JOBS:-4}" >"$work/$name.build.log" 2>&1 ||
    { tail -40 "$work/$name.build.log" >&2; exit 1; }
  "$build/tools/poll_corpus/poll_corpus" "$work/$name.txt" 2>/dev/null
}

records_of "$1" before
records_of "$2" after

for name in before after; do
  counts="$(grep '^counts ' "$work/$name.txt" | tail -1 || true)"
  printf '%-6s %s (%s)\n' "$name" "${counts:-no counts line}" "$(sha256sum <"$work/$name.txt" | cut -d' ' -f1)"
done

if cmp -s "$work/before.txt" "$work/after.txt"; then
  echo "identical"
  exit 0
fi

# The first line that differs, the context it is in, then the first differences.
first="$(cmp "$work/before.txt" "$work/after.txt" 2>/dev/null | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)"
if [ -z "$first" ]; then
  first="$(($(wc -l <"$work/before.txt") + 1))"  # one file is the other's beginning
fi
echo "different from line $first"
head -n "$first" "$work/before.txt" | grep '^context ' | tail -1 || true
diff <(tail -n "+$first" "$work/before.txt") <(tail -n "+$first" "$work/after.txt") | head -n "${LINES_SHOWN:-40}" |
  cut -c1-400 || true
exit 1
