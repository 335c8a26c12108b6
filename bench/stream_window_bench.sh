#!/usr/bin/env bash
# The window row of the streaming figures: the real window and page (the window rig) connected to
# a simulated Kesto V4 at 115200 baud that streams readings at the line's full rate, on a virtual
# display of its own (see app/tests/window_rig/stream_window_bench.cpp for what it measures).
# It reports figures and asserts nothing.
#
#     bench/stream_window_bench.sh [--seconds S]   (default 120)
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/node.sh
qorv_use_project_node
cmake --preset default >/dev/null
cmake --build --preset default -j4 --target stream_window_bench >/dev/null

export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" build/default/app/tests/window_rig/stream_window_bench "$@"
