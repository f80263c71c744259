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

# Xvfb picks a free display number itself and writes it once it is ready
# (-displayfd), so two runs at once never take the same one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

status=0
"$emulator" "$driver" "$settings" "$fixtures" "$work" || status=$?
[ "$status" = 77 ] && exit 77

# Before the display goes, the prefix's wineserver must: the next run starts
# its desktop on a display that exists.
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
convert "$work/window.bmp" +dither -colors 32 -strip "PNG8:$work/veltrane-settings.png"
echo "The window as tested: $work/veltrane-settings.png"
