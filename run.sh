#!/usr/bin/env bash
# The main job: builds everything (dist/Veltrane.asi, 32-bit, beside
# dist/Veltrane.ini, and the release dist/Veltrane-<version>.zip with
# dist/SHA256SUMS), shows what the module reads from dist/Veltrane.ini, then
# runs the module in the simulated host under Wine: the 32-bit build where
# this machine runs 32-bit programs, else the 64-bit build of the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

veltrane_setup
echo "Building the native and the Windows (32-bit and 64-bit) trees..."
veltrane_build "$root" >/dev/null
# shellcheck source=scripts/release.sh
. "$root/scripts/release.sh"
veltrane_release "$root" "$root/build/windows" "$root/dist"
"$root/build/native/tools/veltrane-check" "$root/dist/Veltrane.ini"

# Then the module at work: it and dist/Veltrane.ini in a game folder of their
# own, loaded by the simulated host under Wine, which presses the keys of
# tests/host/demo.txt and prints what the game saw.
tree=$(veltrane_runnable_windows_tree)
echo
if [ "$tree" = windows ]; then
    bits=32
    module=$root/dist/Veltrane.asi
    echo "dist/Veltrane.asi in the simulated host, keys from tests/host/demo.txt:"
else
    bits=64
    module=$root/build/windows64/Veltrane.asi
    echo "$(veltrane_runs_32bit || true): showing the 64-bit build of the same sources instead."
    echo "build/windows64/Veltrane.asi in the simulated host, keys from tests/host/demo.txt:"
fi
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir "$demo/game"
cp "$module" "$root/dist/Veltrane.ini" "$demo/game/"
veltrane_wine_env "$bits"
(cd "$demo" && "$VELTRANE_WINE" "$root/build/$tree/tests/host/VeltraneHost.exe" --brief \
    --script "$root/tests/host/demo.txt" "$demo/game") | tr -d '\r'
