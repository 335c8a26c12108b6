#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: every finding is an error) over the production sources, app/src
# and hardware/src, with the flags of the build in BUILD_DIR (its compile_commands.json), one
# file per core at a time. Prints the findings and fails on any.
#   cpp_tidy.sh BUILD_DIR            every production source
#   cpp_tidy.sh BUILD_DIR --changed  only the sources that differ from the last commit known to be
#                                    clean (.clang-tidy-clean), and those that include a header that
#                                    does; BUILD_DIR must be built (its dependency lists name the
#                                    headers). The whole run takes many CPU minutes, this one seconds.
set -euo pipefail
usage="usage: scripts/cpp_tidy.sh BUILD_DIR [--changed]"
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
changed=no
if [ $# -eq 2 ]; then
  [ "$2" = "--changed" ] || { echo "$usage" >&2; exit 2; }
  changed=yes
fi
build="$(cd "$1" && pwd)"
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

if [ "$changed" = yes ]; then
  clean="$(sed -n 's/^\([0-9a-f]\{40\}\)$/\1/p' "$root/.clang-tidy-clean" | head -1)"
  [ -n "$clean" ] || { echo "no commit hash in $root/.clang-tidy-clean"; exit 1; }
  git -C "$root" cat-file -e "$clean^{commit}" 2>/dev/null ||
    { echo "commit $clean (.clang-tidy-clean) is not in this clone's history"; exit 1; }
  lists="$(mktemp -d)"
  trap 'rm -rf "$lists"' EXIT
  # What differs from that commit, committed or not (untracked files included).
  (git -C "$root" diff --name-only "$clean" -- app/src hardware/src
    git -C "$root" ls-files --others --exclude-standard -- app/src hardware/src) |
    sed "s|^|$root/|" | sort -u >"$lists/touched"
  printf '%s\n' "${sources[@]}" >"$lists/production"
  # Each object's dependency list, as the compiler wrote it: "object: #deps ..." then one path a
  # line, the source first, relative to the build and through the layers' header views (links),
  # so each path is resolved to the file it names.
  ninja -C "$build" -t deps >"$lists/deps" || { echo "no dependency lists in $build: build it first"; exit 1; }
  sed -n 's/^ \{1,\}//p' "$lists/deps" | grep -v '^/usr/' | sort -u >"$lists/named"
  (cd "$build" && xargs -r -d '\n' realpath -m -- <"$lists/named") | paste -d '\t' "$lists/named" - >"$lists/resolved"
  mapfile -t sources < <(awk -F '\t' '
    FILENAME == ARGV[1] { production[$0] = 1; next }
    FILENAME == ARGV[2] { touched[$0] = 1; if ($0 in production) pick[$0] = 1; next }
    FILENAME == ARGV[3] { file[$1] = $2; next }
    /^[^ ]/ { source = ""; next }
    { sub(/^ +/, ""); if (!($0 in file)) next
      if (source == "") source = file[$0]
      if ((file[$0] in touched) && (source in production)) pick[source] = 1 }
    END { for (s in pick) print s }' "$lists/production" "$lists/touched" "$lists/resolved" "$lists/deps" | sort)
  if [ "${#sources[@]}" -eq 0 ]; then
    echo "clang-tidy ($tidy): no production source differs from $clean (.clang-tidy-clean)"
    exit 0
  fi
  echo "clang-tidy ($tidy): ${#sources[@]} sources that differ from $clean or include a header that does"
fi

out="$(mktemp -d)"
trap 'rm -rf "$out" "${lists:-}"' EXIT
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
