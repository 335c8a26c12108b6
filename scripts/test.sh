#!/usr/bin/env bash
# Builds everything and runs every test. PRESET=ci builds with the sanitizers; QORV_BUILD_SHELL=OFF
# builds and tests the device library and the core only (no GTK, WebKitGTK or Node.js).
#   ./scripts/test.sh             every test
#   ./scripts/test.sh --browser   the Chromium tier only (scripts/playwright.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--browser" ]; then
  shift
  exec ./scripts/playwright.sh "$@"
elif [ $# -gt 0 ]; then
  echo "usage: ./scripts/test.sh [--browser [PLAYWRIGHT ARGUMENTS]]" >&2
  exit 2
fi
./scripts/setup.sh
source scripts/node.sh
qorv_use_project_node
preset="${PRESET:-default}"
cmake --preset "$preset" "-DQORV_BUILD_SHELL=${QORV_BUILD_SHELL:-ON}"
cmake --build --preset "$preset"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --preset "$preset" -j "$(nproc)"
