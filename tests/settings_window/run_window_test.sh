#!/usr/bin/env bash
# Runs the settings window's driver under Wine on virtual X displays (Xvfb)
# of the sizes and scalings players have, and keeps the window's picture as
# WORK/veltrane-settings.png.
#   run_window_test.sh EMULATOR DRIVER SETTINGS_EXE FIXTURES WORK
# Wine needs an X display to make windows. Each run has displays of its own
# and so a Wine prefix of its own: a prefix's desktop stays on the display of
# its first program for as long as its wineserver lives. Wine draws the
# windows' frames itself, title bars included, in a virtual desktop of the
# display's size with a taskbar, as a player's Windows would show them.
set -euo pipefail
emulator=$1 driver=$2 settings=$3 fixtures=$4 work=$5
root=$(cd "$(dirname "$0")/../.." && pwd)
export VELTRANE_WINEPREFIX64="${VELTRANE_WINEPREFIX64:-$HOME/.wine-veltrane64}-display"
export VELTRANE_WINEPREFIX32="${VELTRANE_WINEPREFIX32:-$HOME/.wine-veltrane}-display"
rm -rf "$work"
mkdir -p "$work"

# The displays: size, dots per inch (96 is 100 %, 120 is 125 %, 144 is
# 150 %) and what the driver does there. The whole test runs on the first,
# whose picture is the README's; on the others the window must fit too. On
# the last, the window as laid out is taller than the work area, so it must
# open cut to it. On each, the driver first reads back the scaling and the
# taskbar and fails without them.
displays=(
    "1280x720 96 all"
    "1366x768 120 layout"
    "1920x1080 144 layout"
    "1280x720 120 cut"
)
# VELTRANE_WINDOW_TEST_SABOTAGE=scaling sets every display to 96 dpi, to see
# the test fail when its scaling cannot be set.
sabotage=${VELTRANE_WINDOW_TEST_SABOTAGE:-}

xvfb=
stop_display() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    xvfb=
}
trap stop_display EXIT

# Runs a command with the emulator's Wine settings.
in_wine_env() {
    (
        # shellcheck source=scripts/setup.sh
        . "$root/scripts/setup.sh"
        case $emulator in *wine32) veltrane_wine_env 32 ;; *) veltrane_wine_env 64 ;; esac
        "$@"
    )
}
# The prefix's wineserver must end before its display does: the next
# program starts its desktop on a display that exists.
end_wine() { in_wine_env wineserver -w; }

status=0
for display in "${displays[@]}"; do
    read -r size dpi what <<<"$display"
    out=$work/$size-$dpi
    mkdir -p "$out"
    # Xvfb picks a free display number itself and writes it once it is
    # ready (-displayfd), so two runs at once never take the same one. It
    # is awaited for as long as it lives.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
    xvfb=$!
    while [ ! -s "$out/display" ] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
    [ -s "$out/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$out/xvfb.log")" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$out/display")"

    # The virtual desktop and the scaling, read by Wine's programs as they
    # start. The driver reads back what they made of it.
    set_dpi=$dpi
    [ "$sabotage" = scaling ] && set_dpi=96
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' "\"Default\"=\"$size\"" '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops\Default]' '"EnableShell"=dword:00000001' '' \
        '[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf %08x "$set_dpi")" '' \
        >"$out/display.reg"
    if ! "$emulator" regedit /S "$out/display.reg"; then
        echo "FAIL: regedit did not take the display's settings" >&2
        status=1
    fi
    end_wine
    # Wine draws the title bar's buttons with its Marlett font (Debian's
    # fonts-wine), which this Wine finds only in the prefix's own Fonts.
    fonts=$(in_wine_env sh -c 'echo "$WINEPREFIX/drive_c/windows/Fonts"')
    if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts" ]; then
        cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi

    echo "== $size at $((dpi * 100 / 96)) %"
    run=0
    if [ "$what" = all ]; then
        "$emulator" "$driver" "$settings" "$fixtures" "$work" "$dpi" all || run=$?
    else
        "$emulator" "$driver" "$settings" "$fixtures" "$out" "$dpi" "$what" || run=$?
    fi
    # A driver that failed may have left a window open, which would keep
    # the wineserver (and so this test) waiting until its timeout.
    [ "$run" = 0 ] || in_wine_env wineserver -k || true
    end_wine
    stop_display
    [ "$run" = 77 ] && exit 77
    [ "$run" = 0 ] || status=$run
    if [ -f "$out/layout.bmp" ]; then
        convert "$out/layout.bmp" +dither -colors 64 -strip "PNG8:$work/veltrane-settings-$size-$dpi.png"
    fi
    # Made as small as it goes, and maximised.
    for state in smallest maximised; do
        if [ -f "$out/layout-$state.bmp" ]; then
            convert "$out/layout-$state.bmp" +dither -colors 64 -strip \
                "PNG8:$work/veltrane-settings-$size-$dpi-$state.png"
        fi
    done
done

[ "$status" = 0 ] || exit "$status"
if [ ! -f "$work/window.bmp" ]; then
    echo "FAIL: the driver took no picture of the window" >&2
    exit 1
fi
convert "$work/window.bmp" +dither -colors 32 -strip "PNG8:$work/veltrane-settings.png"
echo "The window as tested: $work/veltrane-settings.png (and one for each display beside it)"
