#!/usr/bin/env bash
# Builds everything and runs every test. PRESET=ci builds with the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
source scripts/node.sh
qorv_use_project_node
preset="${PRESET:-default}"
cmake --preset "$preset"
cmake --build --preset "$preset"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "build/$preset" --output-on-failure -j "$(nproc)"
