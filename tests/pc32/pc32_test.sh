#!/usr/bin/env bash
# scripts/pc32's own checks, each with a small guest: the command's exit
# status and output come back; a guest that cannot boot and a command that
# hangs end with a message and a failure within their bounds. The last line
# says how many checks ran; any failure fails the script.
#   tests/pc32/pc32_test.sh [ROOT]
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
pc32=$root/scripts/pc32
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ran=0 failed=0

# check NAME EXPECTED_STATUS MAX_SECONDS PATTERN -- PC32_ARGUMENTS...: runs
# scripts/pc32 and wants that status, within that time, with PATTERN (an
# extended regular expression) in what it printed.
check() {
    local name=$1 want=$2 bound=$3 pattern=$4 status=0 started=$SECONDS
    shift 5
    "$pc32" "$@" >"$work/out" 2>&1 || status=$?
    local took=$((SECONDS - started)) problems=()
    [ "$status" = "$want" ] || problems+=("exit status $status, wanted $want")
    [ "$took" -le "$bound" ] || problems+=("took $took s, bound $bound s")
    grep -Eq "$pattern" "$work/out" || problems+=("no line matching /$pattern/")
    ran=$((ran + 1))
    if [ ${#problems[@]} = 0 ]; then
        echo "ok: $name ($took s)"
    else
        failed=$((failed + 1))
        echo "FAIL: $name: $(IFS=';'; echo "${problems[*]}")"
        sed 's/^/    /' "$work/out"
    fi
}

# The guest's own output comes through, and so does a status other than 0 or 1.
check "a command's status and output come back" 3 120 '^32-bit: ok$' -- \
    bash -c 'f=$(mktemp); . "$1/scripts/setup.sh"; veltrane_write_32bit_probe >"$f"; chmod +x "$f"; "$f" && echo "32-bit: ok"; exit 3' \
    _ "$root"

# Something that is no kernel: the emulator refuses it.
printf 'not a kernel\n' >"$work/vmlinuz"
check "a broken kernel fails at once" 125 60 'stopped before it started the command' -- \
    --kernel "$work/vmlinuz" true

# A real kernel with an empty initramfs panics, finding no root: the guest
# stops without ever reporting a status.
: >"$work/initrd.img"
check "a guest that never starts the command fails" 125 120 'stopped before it started the command' -- \
    --initrd "$work/initrd.img" true

# The command hangs: the overall bound ends the guest.
check "a hanging command is ended by --timeout" 124 120 'still running after 45 s' -- \
    --timeout 45 sleep 3600

echo "scripts/pc32 checks: $ran ran, $failed failed"
[ "$failed" = 0 ]
