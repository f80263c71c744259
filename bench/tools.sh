#!/usr/bin/env bash
# The players' tools on big files: veltrane-check and one --set on each of
# eight 50 MB shapes, each after the sample: five of one line repeated
# (comments, one line, lone CRs, unknown keys, an ignored block) and three
# whose lines all differ (unknown keys, unknown sections, an ignored block's
# values), where nothing one line gave can stand for the next. Prints the
# shortest and the median time, the median CPU time (user and system: what
# the machine's other work leaves out) and the largest peak memory of RUNS
# runs (default 3) beside the goal: the check within 1 s, --set within
# 1.5 s, peak memory at most 4 times the file.
#   bench/tools.sh [PATH_TO_VELTRANE_CHECK]
# Without a path it builds veltrane-check in build/c-bench-native (Release).
# Nothing fails on a slow machine: the goals are printed, not checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
check=${1:-}
if [ -z "$check" ]; then
    native=$root/build/c-bench-native
    cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DVELTRANE_BENCH=ON -DVELTRANE_TESTS=OFF >/dev/null
    cmake --build "$native" -j2 --target veltrane-check >/dev/null
    check=$native/tools/veltrane-check
fi
work=$(mktemp -d /tmp/veltrane-tools-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$root/dist/Veltrane.ini" "$work" <<'EOF'
import sys
sample = open(sys.argv[1], 'rb').read().replace(b'\r\n', b'\n').replace(b'\n', b'\r\n')
size = 50 << 20
def fill(unit):
    return unit * (size // len(unit) + 1)
def numbered(unit):
    # Lines that all differ, by a number each: %d takes the line's number.
    lines, total, n = [], 0, 0
    while total < size:
        n += 1
        line = unit % n
        lines.append(line)
        total += len(line)
    return b''.join(lines)
shapes = {
    'comments': fill(b'; a comment a player wrote, as long as most of them are\r\n'),
    'one-line': b'; ' + b'x' * size + b'\r\n',
    'lone-crs': fill(b'; a line an editor breaks at a lone CR\r'),
    'unknown-keys': b'[Gameplay]\r\n' + fill(b'SomeKeyNobodyReads = 1\r\n'),
    'ignored-block': b'[gameplay]\r\n' + fill(b'SkipNIS = 1\r\n'),
    'diff-keys': b'[Gameplay]\r\n' + numbered(b'Key%07d = 1\r\n'),
    'diff-sections': numbered(b'[Section%07d]\r\nKey = 1\r\n'),
    'diff-ignored': b'[gameplay]\r\n' + numbered(b'SkipNIS = %d\r\n'),
}
for name, tail in shapes.items():
    open(f'{sys.argv[2]}/{name}.ini', 'wb').write(sample + tail[:size])
EOF

# One run: seconds, CPU seconds and peak kilobytes, from GNU time.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time" | awk '{ print $1, $2 + $3, $4 }'
}
median() {
    printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"
}

printf '%-14s %-6s %6s %7s %6s %9s %7s   %s\n' shape what min median cpu "peak MiB" "x file" goal
for shape in comments one-line lone-crs unknown-keys ignored-block diff-keys diff-sections diff-ignored; do
    file=$work/$shape.ini
    bytes=$(stat -c %s "$file")
    for what in check set; do
        times=() cpus=() peak=0
        for ((i = 0; i < runs; i++)); do
            if [ "$what" = set ]; then
                cp "$file" "$work/edited.ini"
                read -r seconds cpu kib < <(measure "$check" --set RainModeKey=F9 "$work/edited.ini")
            else
                read -r seconds cpu kib < <(measure "$check" "$file")
            fi
            times+=("$seconds")
            cpus+=("$cpu")
            [ "$kib" -gt "$peak" ] && peak=$kib
        done
        shortest=$(printf '%s\n' "${times[@]}" | sort -g | head -n 1)
        goal=$([ "$what" = set ] && echo "1.5 s, 4x" || echo "1 s, 4x")
        awk -v s="$shape" -v w="$what" -v m="$shortest" -v t="$(median "${times[@]}")" \
            -v c="$(median "${cpus[@]}")" -v k="$peak" -v b="$bytes" -v g="$goal" \
            'BEGIN { printf "%-14s %-6s %6.2f %7.2f %6.2f %9.0f %7.2f   %s\n", s, w, m, t, c, k / 1024, k * 1024 / b, g }'
    done
done
