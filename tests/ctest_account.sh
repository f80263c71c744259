#!/usr/bin/env bash
# Runs ctest on one tree, then says what ran there: each test of a program
# that runs many counts (under Wine the whole unit suite is one ctest test,
# and a skip inside it reaches no count of ctest's), and every skip is named
# with its reason. The GoogleTest programs say their own count in their output
# (tests/unit/skip_account.cpp), which ctest keeps in LastTest.log.
#   tests/ctest_account.sh TEST_DIR [ctest options...]
# Its last lines, read by test.sh: "Programs never run in TEST_DIR: K" (ctest
# tests skipped whole, such as a Windows program where the machine runs none
# of its width) and "Tests of TEST_DIR: N ran, M skipped".
# A tree that registers no test fails, as does any failed test.
set -uo pipefail
dir=$1
shift
console=$(mktemp)
names=$(mktemp)
trap 'rm -f "$console" "$names"' EXIT

ctest --test-dir "$dir" --no-tests=error --output-on-failure "$@" 2>&1 | tee "$console"
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || exit "$status"

# The tests ctest itself skipped, from its closing list.
sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$console" >"$names"
log=$dir/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "FAIL: ctest left no $log to count" >&2; exit 1; }

# Per test of the log: the program's own count when it gave one, else one
# test, skipped when ctest says so. Skips are listed with the lines their
# output gives for them.
awk -v tree="$dir" -v names="$names" '
    FILENAME == names { skippedByCtest[$0] = 1; next }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
    $0 == "Output:" { started = 1; next }
    started { started = 0; inside = 1; counted = ""; said = ""; other = ""; next }
    inside && $0 == "<end of output>" {
        inside = 0
        tests++
        if (counted != "") {
            split(counted, n, " ")
            ran += n[1]
            skipped += n[2]
            printf "%s", said
        } else if (name in skippedByCtest) {
            skipped++
            unrun++
            printf "Skipped: %s: %s\n", name, other != "" ? other : "(its output gives no reason)"
        } else {
            ran++
        }
        next
    }
    inside && /^Test account: [0-9]+ ran, [0-9]+ skipped$/ { split($0, w, " "); counted = w[3] " " w[5]; next }
    inside && /^Skipped test / { said = said "Skipped: " name ": " substr($0, 14) "\n"; next }
    inside && /[Ss]kipped/ { other = other (other == "" ? "" : " ") $0 }
    END {
        if (tests == 0) { print "FAIL: no test output in the log" > "/dev/stderr"; exit 1 }
        printf "Programs never run in %s: %d\n", tree, unrun
        printf "Tests of %s: %d ran, %d skipped\n", tree, ran, skipped
    }
' "$names" "$log"
