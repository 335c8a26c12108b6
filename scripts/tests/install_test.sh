#!/usr/bin/env bash
# `cmake --install` of a build into a temporary prefix: exactly the program, its desktop file and
# its icon in the hicolor theme, named by the application id; the installed program runs.
#   install_test.sh BUILD_DIR APP_ID
set -uo pipefail
build="$1" app_id="$2"
source "$(dirname "$0")/checks.sh"
prefix="$work/prefix"

output="$(cmake --install "$build" --prefix "$prefix" 2>&1)"
check "the install succeeds" test $? -eq 0
echo "$output"
listed="$(cd "$prefix" && find . -type f -o -type l | sort)"
expected="./bin/tarvexon-config
./share/applications/$app_id.desktop
./share/icons/hicolor/32x32/apps/$app_id.png"
check "exactly the program, its desktop file and its icon" test "$listed" = "$expected"
[ "$listed" = "$expected" ] || printf 'installed:\n%s\nexpected:\n%s\n' "$listed" "$expected"

desktop="$prefix/share/applications/$app_id.desktop"
check "the desktop file starts its entry" grep -qx '\[Desktop Entry\]' "$desktop"
for line in "Type=Application" "Name=Tarvexon Configurator" "Exec=tarvexon-config" "Icon=$app_id" \
  "StartupWMClass=$app_id" "Terminal=false"; do
  check "the desktop file says $line" grep -qx "$line" "$desktop"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  check "the desktop file is valid" desktop-file-validate "$desktop"
fi

# A PNG of 32 x 32 pixels, 8-bit RGBA: the signature and the header chunk, byte for byte.
icon_head="$(head -c 29 "$prefix/share/icons/hicolor/32x32/apps/$app_id.png" | od -An -tx1 | tr -d ' \n')"
check "the icon is a 32 x 32 RGBA PNG" \
  test "$icon_head" = "89504e470d0a1a0a0000000d4948445200000020000000200806000000"
check "the installed program runs" \
  bash -c '"$1" --version | grep -qx "tarvexon-config (Tarvexon Configurator) [0-9.]*"' _ "$prefix/bin/tarvexon-config"

checks_done
