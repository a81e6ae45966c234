#!/usr/bin/env bash
# The Windows installer under Wine (run inside scripts/with-wine's session): a silent
# install, both programs' --version from the installed folder with no DLL but the
# installed ones, the installed window program's main window and its placement in the
# registry after it closes, a silent uninstall, and nothing left in the program folder or
# the Start menu.
#   installer_test.sh SETUP.EXE WINDOW_PROBE.EXE VERSION
set -euo pipefail
setup=$1 probe=$2 version=$3
fail() {
    echo "installer_test: $*" >&2
    exit 1
}
[ -n "${WINEPREFIX:-}" ] || fail "no Wine session (run under scripts/with-wine)"

folder="$WINEPREFIX/drive_c/Program Files/Tarnwell/Dormavik"
win_folder='C:\Program Files\Tarnwell\Dormavik'
start_menu() { find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Dormavik*' 2>/dev/null; }
# The installed programs find only what the installer put beside them.
installed() { env -u WINEPATH -u WINEQT_PLUGIN_PATH wine "$win_folder\\$1" "${@:2}" 2>/dev/null | tr -d '\r'; }

wine "$setup" /S || fail "the setup program failed"
for file in dormavik.exe dormavik-cli.exe Qt6Core.dll platforms/qwindows.dll Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
start_menu | grep -q 'Dormavik.lnk$' || fail "no Start-menu entry"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dormavik' /v DisplayVersion |
    tr -d '\r' | grep -q "REG_SZ *$version\$" || fail "the uninstall entry does not bear $version"

[ "$(installed dormavik-cli.exe --version)" = "dormavik-cli $version" ] || fail "dormavik-cli.exe --version"
[ "$(installed dormavik.exe --version)" = "dormavik $version" ] || fail "dormavik.exe --version"

# The window: up with its caption, closed by the probe; its placement is then stored.
env -u WINEPATH -u WINEQT_PLUGIN_PATH wine "$win_folder\\dormavik.exe" >/dev/null 2>&1 &
program=$!
rect=$(wine "$probe" "Dormavik by Tarnwell" | tr -d '\r') || fail "the installed program showed no main window"
wait "$program" || fail "the installed program failed"
read -r left top width height <<<"$rect"
stored() {
    local hex
    hex=$(wine reg query 'HKCU\Software\Tarnwell\Dormavik' /v "$1" | tr -d '\r' |
        awk -v name="$1" '$1 == name && $2 == "REG_DWORD" { print $3 }')
    [ -n "$hex" ] || fail "no REG_DWORD $1 stored"
    echo $((hex))
}
[ "$(stored WindowMaximised)" = 0 ] || fail "WindowMaximised"
[ "$(stored Left)" = "$left" ] || fail "Left: $(stored Left), the window had $left"
[ "$(stored Top)" = "$top" ] || fail "Top: $(stored Top), the window had $top"
[ "$(stored Width)" = "$width" ] || fail "Width: $(stored Width), the window had $width"
[ "$(stored Height)" = "$height" ] || fail "Height: $(stored Height), the window had $height"

# The uninstaller runs a copy of itself from the temporary folder and returns at once:
# wait for the folder and the Start-menu entry to go (the copy removes the entry after
# the folder; the bound only stops a hung uninstaller).
wine "$win_folder\\Uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 1 1200); do
    [ -e "$folder" ] || [ -n "$(start_menu)" ] || break
    sleep 0.1
done
[ ! -e "$folder" ] || fail "left in the program folder: $(find "$folder" | head -n 5)"
[ ! -e "$(dirname "$folder")" ] || fail "the empty Tarnwell folder stayed"
[ -z "$(start_menu)" ] || fail "left in the Start menu: $(start_menu)"
echo "installer_test: installed, ran, uninstalled"
