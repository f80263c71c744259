#!/usr/bin/env bash
# The main job: builds everything (dist/Veltrane.asi, 32-bit, beside
# dist/Veltrane.ini, and the release dist/Veltrane-<version>.zip with
# dist/SHA256SUMS), shows what the module reads from dist/Veltrane.ini, then
# runs dist/Veltrane.asi, the module players get, in the simulated host under
# 32-bit Wine, loaded as players' games load it: by an ASI loader (the loader
# stand-in of tests/host, which searches as the loader's 2016 build does) that
# finds it in scripts\.
# Natively where this machine runs 32-bit programs, else inside the emulated
# PC (scripts/pc32).
#   ./run.sh                 all of it
#   ./run.sh --show-module   only the module at work (what the emulated PC runs)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

# A game folder of its own: the simulated host in the game's place with the
# 32-bit loader stand-in beside it as dinput8.dll, and the module with
# dist/Veltrane.ini in scripts\. The host loads dinput8.dll as the game does,
# the loader finds the module by itself, and the host presses the keys of
# tests/host/demo.txt and prints what the game saw. Wine takes the loader
# before its own dinput8.dll for this one program only (WINEDLLOVERRIDES).
show_module() {
    local demo
    demo=$(mktemp -d)
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$demo'" EXIT
    mkdir -p "$demo/game/scripts"
    cp "$root/build/windows/tests/host/VeltraneHost.exe" "$root/build/windows/tests/host/loader_stand_in/dinput8.dll" \
        "$demo/game/"
    cp "$root/dist/Veltrane.asi" "$root/dist/Veltrane.ini" "$demo/game/scripts/"
    echo "dist/Veltrane.asi (sha256 $(sha256sum "$demo/game/scripts/Veltrane.asi" | cut -d' ' -f1)) in scripts\ of a game folder"
    echo "with the loader stand-in as dinput8.dll, loaded by the simulated host; keys from tests/host/demo.txt:"
    veltrane_wine_env 32
    (cd "$demo" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;dinput8=n,b" "$VELTRANE_WINE" "$demo/game/VeltraneHost.exe" \
        --brief --through-loader dinput8.dll --script "$root/tests/host/demo.txt" "$demo/game") | tr -d '\r'
}
if [ "${1:-}" = --show-module ]; then
    show_module
    exit 0
fi

veltrane_setup
echo "Building the native and the Windows (32-bit and 64-bit) trees..."
veltrane_build "$root" >/dev/null
# shellcheck source=scripts/release.sh
. "$root/scripts/release.sh"
veltrane_release "$root" "$root/build/windows" "$root/dist"
"$root/build/native/tools/veltrane-check" "$root/dist/Veltrane.ini"

echo
if why=$(veltrane_runs_32bit); then
    show_module
else
    echo "$why: the 32-bit module runs inside an emulated PC (scripts/pc32; a first run takes a minute or two more for its kernel and Wine prefix)."
    "$root/scripts/pc32" --timeout 1800 -- "$root/run.sh" --show-module
fi
