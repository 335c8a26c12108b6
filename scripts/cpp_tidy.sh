#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: every finding is an error) over the production sources, app/src
# and hardware/src, with the flags of the build in BUILD_DIR (its compile_commands.json), one
# file per core at a time. Prints the findings and fails on any.
#   cpp_tidy.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: cpp_tidy.sh BUILD_DIR}" && pwd)"
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build"; exit 1; }

# The code is C++23 on GCC's standard library: clang-tidy 17 or newer reads it (Debian's
# clang-tidy-19 does; its plain clang-tidy 14 does not).
tidy=""
for candidate in clang-tidy-22 clang-tidy-19 clang-tidy-18 clang-tidy-17 clang-tidy; do
  command -v "$candidate" >/dev/null || continue
  major="$("$candidate" --version | sed -n 's/.*version \([0-9]*\).*/\1/p' | head -1)"
  if [ "${major:-0}" -ge 17 ]; then tidy="$candidate"; break; fi
done
[ -n "$tidy" ] || { echo "clang-tidy 17 or newer is missing (on Debian 12: sudo apt-get install clang-tidy-19)"; exit 1; }

mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep -E "^$root/(app|hardware)/src/.*\.cpp$" | sort -u)
[ "${#sources[@]}" -gt 0 ] || { echo "no production sources in $build/compile_commands.json"; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One log per source, so that parallel runs do not interleave their findings.
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  'log="$2/$(echo "$3" | tr / _).log"; "$0" -p "$1" --quiet --extra-arg=-Wno-unknown-warning-option "$3" >"$log" 2>&1 || echo "$3" >>"$2/failed"' \
  "$tidy" "$build" "$out" {}
if [ -f "$out/failed" ]; then
  while read -r source; do
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter' \
      "$out/$(echo "$source" | tr / _).log" || true
  done <"$out/failed"
  echo "clang-tidy ($tidy) found problems in $(wc -l <"$out/failed") of ${#sources[@]} sources"
  exit 1
fi
echo "clang-tidy ($tidy): ${#sources[@]} sources clean"
