#!/usr/bin/env bash
# Checks that the C++ sources of app/, hardware/, tools/ and bench/ are laid out as .clang-format
# says; prints each difference and fails on any. With --fix, rewrites them in place instead.
#   scripts/cpp_format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
if [ $# -eq 1 ] && [ "$1" = --fix ]; then
  mode=(-i)
elif [ $# -gt 0 ]; then
  echo "usage: scripts/cpp_format.sh [--fix]" >&2
  exit 2
fi
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup.sh installs it)"; exit 1; }
find app hardware tools bench \( -name node_modules -o -name build \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 clang-format --style=file "${mode[@]}"
