#!/usr/bin/env bash
# The Chromium tier alone (app/ui/tests/browser) with the Node that set-up chose, against the
# test host of the default build; any arguments go to `playwright test` (e.g. a file, --grep).
set -euo pipefail
cd "$(dirname "$0")/.."
QORV_BUILD_SHELL=ON ./scripts/setup.sh
source scripts/node.sh
qorv_use_project_node
cmake --preset default -DQORV_BUILD_SHELL=ON >/dev/null
cmake --build --preset default --target qorv_test_host
cd app/ui
exec npx --no playwright test "$@"
