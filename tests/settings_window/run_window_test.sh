#!/usr/bin/env bash
# Runs the settings window's driver under Wine on a virtual X display (Xvfb)
# and keeps the window's picture as WORK/veltrane-settings.png.
#   run_window_test.sh EMULATOR DRIVER SETTINGS_EXE FIXTURES WORK
# Wine needs an X display to make windows. Each run has a display of its own
# and so a Wine prefix of its own: a prefix's desktop stays on the display of
# its first program for as long as its wineserver lives.
set -euo pipefail
emulator=$1 driver=$2 settings=$3 fixtures=$4 work=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
export VELTRANE_WINEPREFIX64="${VELTRANE_WINEPREFIX64:-$HOME/.wine-veltrane64}-display"
export VELTRANE_WINEPREFIX32="${VELTRANE_WINEPREFIX32:-$HOME/.wine-veltrane}-display"
rm -rf "$work"
mkdir -p "$work"

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" "$emulator" "$driver" "$settings" "$fixtures" "$work" || status=$?
[ "$status" = 77 ] && exit 77

# The display is gone: wait until the prefix's wineserver is too, so that
# the next run starts its desktop on a display that exists.
(
    # shellcheck source=scripts/setup.sh
    . "$root/scripts/setup.sh"
    case $emulator in *wine32) veltrane_wine_env 32 ;; *) veltrane_wine_env 64 ;; esac
    wineserver -w
)
[ "$status" = 0 ] || exit "$status"
if [ ! -f "$work/window.bmp" ]; then
    echo "FAIL: the driver took no picture of the window" >&2
    exit 1
fi
convert "$work/window.bmp" -colors 256 "PNG8:$work/veltrane-settings.png"
echo "The window as tested: $work/veltrane-settings.png"
