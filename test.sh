#!/usr/bin/env bash
# Runs every test: the native unit tests, the Windows tests of the 64-bit
# build under 64-bit Wine, the same tests of the 32-bit build (the one players
# get) under 32-bit Wine, natively where this machine runs 32-bit programs,
# elsewhere inside an emulated PC (scripts/pc32), the emulated PC's own checks,
# the sanitizer builds, bounded fuzz runs, and the release built a second time
# elsewhere and compared byte for byte. The last lines say what ran and where.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

veltrane_setup
veltrane_build "$root"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# ctest on one tree through tests/ctest_account.sh, its output kept for the
# closing account; fails the script as ctest does.
run_ctest() {
    local log=$1 tree=$2
    shift 2
    "$root/tests/ctest_account.sh" "$tree" "$@" 2>&1 | tee "$logs/$log"
    return "${PIPESTATUS[0]}"
}

# How many programs of a log's tree ctest skipped whole, for the check that
# every program of the shipped build ran.
unrun_in() {
    sed -n 's/^Programs never run in .*: \([0-9]*\)$/\1/p' "$logs/$1" | tail -n 1
}

# One line of the closing account: how many tests of a tree ran and how many
# were skipped, each test of the unit suite counted, and every skip with its
# reason; the sums go to the totals line.
passed=0 skipped=0
report() {
    local label=$1 log=$logs/$2 line ran skips
    line=$(grep '^Tests of .*: [0-9]* ran, [0-9]* skipped$' "$log" | tail -n 1) || true
    if [ -z "$line" ]; then
        echo "FAIL: the $2 log says nothing of what ran" >&2
        exit 1
    fi
    ran=$(sed 's/.*: \([0-9]*\) ran, .*/\1/' <<<"$line")
    skips=$(sed 's/.* ran, \([0-9]*\) skipped$/\1/' <<<"$line")
    passed=$((passed + ran)) skipped=$((skipped + skips))
    echo "$label: $ran ran, $skips skipped"
    grep '^Skipped: ' "$log" | sed 's/^/  /' || true
}

echo "== Native unit tests"
run_ctest native "$root/build/native" -j"$(nproc)"

echo "== Windows tests, 64-bit build, under 64-bit Wine"
veltrane_wine_env 64
run_ctest windows64 "$root/build/windows64"

echo "== The emulated PC's own checks (scripts/pc32)"
"$root/tests/pc32/pc32_test.sh" "$root" | tee "$logs/pc32"
pc32_checks=$(sed -n 's/^scripts\/pc32 checks: \([0-9]*\) ran.*/\1/p' "$logs/pc32")

echo "== Windows tests, 32-bit build (the one players get), under 32-bit Wine"
# The file these tests load must be the one in the release zip.
# shellcheck source=scripts/release.sh
. "$root/scripts/release.sh"
zip=$(veltrane_release "$root" "$root/build/windows" "$root/dist")
if why32=$(veltrane_runs_32bit); then
    where32=natively
    "$root/tests/windows32.sh" "$root" 2>&1 | tee "$logs/windows32"
    [ "${PIPESTATUS[0]}" = 0 ] || exit 1
else
    where32="in the emulated PC"
    echo "($why32: they run inside an emulated PC, scripts/pc32; a first run builds its kernel and Wine prefix)"
    started32=$SECONDS
    "$root/scripts/pc32" --timeout 1800 -- "$root/tests/windows32.sh" "$root" 2>&1 | tee "$logs/windows32"
    [ "${PIPESTATUS[0]}" = 0 ] || exit 1
    echo "(the emulated PC ran the 32-bit suite in $((SECONDS - started32)) s, boot included)"
fi
tested_sha=$(sed -n 's/^sha256 of the Veltrane.asi these tests load: \([0-9a-f]*\)$/\1/p' "$logs/windows32")
listed_sha=$(sed -n 's/^\([0-9a-f]*\)  Veltrane.asi$/\1/p' "$root/dist/SHA256SUMS")
zipped_sha=$(unzip -p "$zip" Veltrane.asi | sha256sum | cut -d' ' -f1)
shipped="Veltrane.asi tested: sha256 ${tested_sha:-none}; in $(basename "$zip"): $zipped_sha (SHA256SUMS: ${listed_sha:-none})"
echo "$shipped"
if [ -z "$tested_sha" ] || [ "$tested_sha" != "$zipped_sha" ] || [ "$tested_sha" != "$listed_sha" ]; then
    echo "FAIL: the 32-bit tests did not load the Veltrane.asi of the release zip" >&2
    exit 1
fi
if [ "$(unrun_in windows32)" != 0 ]; then
    echo "FAIL: 32-bit Windows programs were skipped $where32" >&2
    exit 1
fi

echo "== Unit suite under AddressSanitizer+UBSan and ThreadSanitizer"
"$root/tests/sanitize.sh" 2>&1 | tee "$logs/sanitize"
[ "${PIPESTATUS[0]}" = 0 ] || exit 1

echo "== Fuzz targets, bounded runs"
"$root/tests/fuzz/run.sh"

echo "== The release, built again in another folder and compared"
"$root/tests/release/check_reproducible.sh" "$root"

echo
echo "== What ran on this machine"
report "native unit tests" native
report "Windows tests, 64-bit build under 64-bit Wine" windows64
report "Windows tests, 32-bit build under 32-bit Wine, $where32" windows32
if [ -n "${why32:-}" ]; then
    echo "  ($why32)"
fi
echo "  $shipped"
echo "scripts/pc32 checks: $pc32_checks ran"
# The sanitizer builds run the native suite again, each in one program: its
# own count, skips named.
echo "sanitizer builds, the native unit suite again (ASan+UBSan; TSan): $(sed -n 's/^Test account: //p' "$logs/sanitize" | paste -sd';' - | sed 's/;/; /g')"
sed -n 's/^Skipped test /  Skipped: /p' "$logs/sanitize"
echo "bounded fuzz runs, release rebuilt and compared: passed"
echo "All tests passed."
echo "Tests, each of the unit suites counted: $passed passed, 0 failed, $skipped skipped"
