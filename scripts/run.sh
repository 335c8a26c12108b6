#!/usr/bin/env bash
# Builds the program (not the tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
QORV_BUILD_SHELL=ON ./scripts/setup.sh
source scripts/node.sh
qorv_use_project_node
cmake --preset default -DQORV_BUILD_SHELL=ON
cmake --build --preset default --target tarvexon-config
exec build/default/app/src/shell/tarvexon-config "$@"
