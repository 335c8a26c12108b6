#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default
cmake --build --preset default
if [ -x build/default/app/src/shell/tarvexon-config ]; then
  exec build/default/app/src/shell/tarvexon-config "$@"
else
  echo "The window is not built yet: the device library was built under build/default." >&2
fi
