#!/usr/bin/env bash
# The Windows tests of the 32-bit build (the one players get) under 32-bit
# Wine, where 32-bit programs run: natively, or inside the emulated PC
# (test.sh starts it there through scripts/pc32). One Wine server is kept up
# for all the tests, so each test does not start one of its own, and the
# tests that allow it run two at a time (the end-to-end ones share the
# keyboard: RESOURCE_LOCK veltrane_keyboard).
#   tests/windows32.sh [ROOT] [ctest options...]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
shift || true
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

# A skip here would hide that the shipped module was never loaded.
if ! why=$(veltrane_runs_32bit); then
    echo "tests/windows32.sh: $why" >&2
    exit 1
fi
veltrane_wine_env 32
echo "sha256 of the Veltrane.asi these tests load: $(sha256sum "$root/build/windows/Veltrane.asi" | cut -d' ' -f1)"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first program of a session starts Wine's own background processes,
# which inherit its output and, with a server that stays up, keep it open:
# ctest would wait for the end of that test's output for ever. wineboot
# starts them here, on /dev/null.
"$VELTRANE_WINE" wineboot >/dev/null 2>&1 </dev/null
# Its last line counts each test of the unit suite and every skip.
"$root/tests/ctest_account.sh" "$root/build/windows" -j"$(nproc)" "$@"
