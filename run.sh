#!/usr/bin/env bash
# The main job: builds everything (dist/Veltrane.asi beside dist/Veltrane.ini,
# and the release dist/Veltrane-<version>.zip with dist/SHA256SUMS),
# shows what the module reads from dist/Veltrane.ini, then runs the real module
# in the simulated host under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

veltrane_setup
echo "Building the native and the 32-bit Windows trees..."
veltrane_build "$root" >/dev/null
# shellcheck source=scripts/release.sh
. "$root/scripts/release.sh"
veltrane_release "$root" "$root/build/windows" "$root/dist"
"$root/build/native/tools/veltrane-check" "$root/dist/Veltrane.ini"

# Then the real module at work: dist/Veltrane.asi and dist/Veltrane.ini in a
# game folder of their own, loaded by the simulated host under Wine, which
# presses the keys of tests/host/demo.txt and prints what the game saw.
echo
echo "Veltrane.asi in the simulated host, keys from tests/host/demo.txt:"
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
mkdir "$demo/game"
cp "$root/dist/Veltrane.asi" "$root/dist/Veltrane.ini" "$demo/game/"
veltrane_wine_env
(cd "$demo" && wine "$root/build/windows/tests/host/VeltraneHost.exe" --brief \
    --script "$root/tests/host/demo.txt" "$demo/game") | tr -d '\r'
