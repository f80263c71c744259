#!/usr/bin/env bash
# Runs every test that can run on this machine: the native unit tests, the
# Windows tests of the 64-bit build under 64-bit Wine (on every machine), the
# same tests of the 32-bit build under 32-bit Wine (where 32-bit programs run;
# elsewhere ctest reports them skipped, with the reason), the sanitizer builds,
# bounded fuzz runs, and the release built a second time elsewhere and
# compared byte for byte. The last lines say what ran and what could not.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

veltrane_setup
veltrane_build "$root"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# ctest with its output kept for the summary; fails the script as ctest does.
run_ctest() {
    local log=$1
    shift
    ctest "$@" --output-on-failure 2>&1 | tee "$logs/$log"
    return "${PIPESTATUS[0]}"
}

# One line of the closing account: how many tests of a ctest log ran and
# how many were skipped; the sums go to the totals line.
passed=0 skipped=0
report() {
    local label=$1 log=$logs/$2 total skips
    total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    skips=$(grep -c '(Skipped)$' "$log" || true)
    passed=$((passed + total - skips)) skipped=$((skipped + skips))
    echo "$label: $((total - skips)) ran, $skips skipped"
}

echo "== Native unit tests"
run_ctest native --test-dir "$root/build/native" -j"$(nproc)"

echo "== Windows tests, 64-bit build, under 64-bit Wine"
veltrane_wine_env 64
run_ctest windows64 --test-dir "$root/build/windows64"

echo "== Windows tests, 32-bit build (the one players get), under 32-bit Wine"
if why32=$(veltrane_runs_32bit); then
    veltrane_wine_env 32
else
    echo "($why32: its tests that run Windows programs are reported as skipped)"
fi
run_ctest windows32 --test-dir "$root/build/windows"

echo "== Unit suite under AddressSanitizer+UBSan and ThreadSanitizer"
"$root/tests/sanitize.sh"

echo "== Fuzz targets, bounded runs"
"$root/tests/fuzz/run.sh"

echo "== The release, built again in another folder and compared"
"$root/tests/release/check_reproducible.sh" "$root"

echo
echo "== What ran on this machine"
report "native unit tests" native
report "Windows tests, 64-bit build under 64-bit Wine" windows64
report "Windows tests, 32-bit build under 32-bit Wine" windows32
if [ -n "${why32:-}" ]; then
    echo "  not run here: $why32; the 64-bit build ran the same tests."
fi
echo "sanitizer builds (ASan+UBSan, TSan), bounded fuzz runs, release rebuilt and compared: passed"
echo "All tests that can run here passed."
echo "ctest: $passed passed, 0 failed, $skipped skipped"
