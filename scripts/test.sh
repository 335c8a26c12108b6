#!/usr/bin/env bash
# Builds everything and runs every test. PRESET=ci builds with the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
preset="${PRESET:-default}"
cmake --preset "$preset"
cmake --build --preset "$preset" 2>&1 | tail -n 200
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)"
