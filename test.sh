#!/usr/bin/env bash
# Runs every test: native unit tests, then the 32-bit Windows build's tests
# under Wine (the unit suite on the target and the end-to-end tests of the
# real Veltrane.asi in the simulated host).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

veltrane_setup
veltrane_build "$root"

echo "== Native unit tests"
ctest --test-dir "$root/build/native" --output-on-failure -j"$(nproc)"

echo "== Windows tests under Wine"
veltrane_wine_env
ctest --test-dir "$root/build/windows" --output-on-failure

echo "== Unit suite under AddressSanitizer+UBSan and ThreadSanitizer"
"$root/tests/sanitize.sh"

echo "== Fuzz targets, bounded runs"
"$root/tests/fuzz/run.sh"

echo "== The release, built again in another folder and compared"
"$root/tests/release/check_reproducible.sh" "$root"

echo "All tests passed."
