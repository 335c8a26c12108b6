#!/usr/bin/env bash
# `cmake --install` of a build into a temporary prefix: exactly the program, its desktop file, its
# AppStream metainfo and its icon in three sizes in the hicolor theme, all named by the
# application id; both files pass Debian's validators; the installed program runs.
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
./share/icons/hicolor/128x128/apps/$app_id.png
./share/icons/hicolor/256x256/apps/$app_id.png
./share/icons/hicolor/32x32/apps/$app_id.png
./share/metainfo/$app_id.metainfo.xml"
check "exactly the program, its desktop file, its metainfo and its icons" test "$listed" = "$expected"
[ "$listed" = "$expected" ] || printf 'installed:\n%s\nexpected:\n%s\n' "$listed" "$expected"

desktop="$prefix/share/applications/$app_id.desktop"
check "the desktop file starts its entry" grep -qx '\[Desktop Entry\]' "$desktop"
for line in "Type=Application" "Name=Tarvexon Configurator" "Exec=tarvexon-config" "Icon=$app_id" \
  "StartupWMClass=$app_id" "Terminal=false" "Categories=Settings;HardwareSettings;"; do
  check "the desktop file says $line" grep -qx "$line" "$desktop"
done
# The validators are set-up's (desktop-file-utils, appstream): a missing one fails the check
# rather than skip it. desktop-file-validate exits 0 on hints, so its output must be empty too.
validated="$(desktop-file-validate "$desktop" 2>&1)"
check "desktop-file-validate passes the desktop file without a word" test $? -eq 0 -a -z "$validated"
[ -z "$validated" ] || echo "$validated"

metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
validated="$(appstreamcli validate --no-net "$metainfo" 2>&1)"
check "appstreamcli validates the metainfo" test $? -eq 0
echo "$validated"
for line in "<id>$app_id</id>" "<metadata_license>CC0-1.0</metadata_license>" \
  "<name>Tarvexon Configurator</name>" \
  "<summary>Configuration utility for Qorv Tarvexon interface devices</summary>" \
  "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "<binary>tarvexon-config</binary>"; do
  check "the metainfo says $line" grep -qF "$line" "$metainfo"
done
check "the metainfo claims no project licence" bash -c '! grep -q project_license "$1"' _ "$metainfo"

# Each icon a PNG of its size, 8-bit RGBA: the signature and the header chunk, byte for byte.
while read -r size hex; do
  icon_head="$(head -c 29 "$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png" | od -An -tx1 | tr -d ' \n')"
  check "the $size px icon is a $size x $size RGBA PNG" \
    test "$icon_head" = "89504e470d0a1a0a0000000d49484452${hex}${hex}0806000000"
done <<'TABLE'
32 00000020
128 00000080
256 00000100
TABLE
check "the installed program runs" \
  bash -c '"$1" --version | grep -qx "tarvexon-config (Tarvexon Configurator) [0-9.]*"' _ "$prefix/bin/tarvexon-config"

checks_done
