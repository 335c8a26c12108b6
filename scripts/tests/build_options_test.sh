#!/usr/bin/env bash
# The build without the shell needs no Node: set-up with QORV_BUILD_SHELL=OFF asks for no node,
# npm or page packages, and its configure step looks for none and registers no check that needs
# one. BUILD_TESTING=OFF configures no test at all.
#   build_options_test.sh   (from CTest; configures into temporary folders, builds nothing)
set -uo pipefail
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_root/scripts/tests/checks.sh"

# --- Set-up, on a copy of the scripts, with a PATH of the tools it uses and no node or npm ------
mkdir -p "$work/tree/scripts" "$work/tree/app/ui" "$work/bin"
cp "$source_root/scripts/setup.sh" "$source_root/scripts/node.sh" "$work/tree/scripts/"
cp "$source_root/app/ui/package.json" "$work/tree/app/ui/"
for tool in bash env dirname dpkg-query grep id sed head uname cat rm mkdir; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
output="$(PATH="$work/bin" QORV_BUILD_SHELL=OFF bash "$work/tree/scripts/setup.sh" 2>&1)"
status=$?
check "set-up without the shell succeeds with no node or npm" test "$status" -eq 0
check "and installs nothing" test -z "$output"
[ -z "$output" ] || echo "$output"
check "and fetches no Node" test ! -e "$work/tree/.tools"
# The same PATH with the shell: set-up wants Debian's nodejs and npm (and stops: no apt-get here).
output="$(PATH="$work/bin" QORV_BUILD_SHELL=ON bash "$work/tree/scripts/setup.sh" 2>&1)"
check "with the shell, set-up asks for nodejs and npm" grep -q "Installing the Debian packages: .*nodejs npm" <<<"$output"

# --- Configure steps --------------------------------------------------------------------------
configure() {  # configure DIR OPTIONS...
  local dir="$1"; shift
  cmake -S "$source_root" -B "$dir" -G Ninja "$@" >"$dir.log" 2>&1 || { cat "$dir.log"; return 1; }
}
registered() {  # the tests CTest knows before any build: add_test's, less the suites' placeholders
  ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | grep -v '_NOT_BUILT$' | sort
}

check "the shell-off build configures" configure "$work/off" -DQORV_BUILD_SHELL=OFF
check "it looks for no node" bash -c '! grep -q "^QORV_NODE\|^QORV_NPM\|^QORV_NPX" "$1/CMakeCache.txt"' _ "$work/off"
tests="$(registered "$work/off")"
check "it registers the checks that need no Node" test "$tests" = "build_options_check
cpp_format
cpp_tidy_changed
scripts_check
test_labels_check
tool_options_check"
echo "$tests"

check "a build without tests configures" configure "$work/notest" -DBUILD_TESTING=OFF -DQORV_BUILD_SHELL=OFF
check "it registers no test" test -z "$(registered "$work/notest")"
check "it builds no test program" bash -c '! ninja -C "$1" -t targets all | grep -q "_test:"' _ "$work/notest"
check "it still builds the library and the tools" bash -c 'ninja -C "$1" -t targets all | grep -q "^hardware/hardware_fuzz:"' _ "$work/notest"

checks_done
