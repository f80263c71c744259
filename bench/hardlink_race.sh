#!/usr/bin/env bash
# Two `veltrane-check --set`s at once, each through another hard-linked name
# of one Veltrane.ini in another folder (as a mod manager deploys it), and
# kills of a save that writes such a file in place. Prints how many edits
# were lost and how many files were cut; nothing here fails.
#   [COMMENT_LINES=75000] [KILL_WINDOW_MS=330] bench/hardlink_race.sh [ROUNDS] [KILLS]   (100 and 40)
# Needs the native build (build/native/tools/veltrane-check or CHECK=...).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=${CHECK:-$(find "$root/build/native" -name veltrane-check -type f -perm -u+x | head -1)}
rounds=${1:-100}
kills=${2:-40}
# The file's size in comment lines, and the span in which a kill lands (about one save's time).
lines=${COMMENT_LINES:-75000}
window=${KILL_WINDOW_MS:-330}
work=$(mktemp -d /tmp/veltrane-race.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"

# The sample with comment lines after it (75,000: 5 MB): a write in place takes long enough to be caught.
base=$work/base.ini
tr -d '\r' <"$root/dist/Veltrane.ini" >"$base"
yes '; a comment line a player once wrote, kept as it was by every save' | head -n "$lines" >>"$base"
size=$(stat -c %s "$base")

fresh() {
    rm -f "$work"/a/* "$work"/b/*
    cp "$base" "$work/a/Veltrane.ini"
    ln "$work/a/Veltrane.ini" "$work/b/Veltrane.ini"
}
# 0 when the file is at least the base's size (no save shortens it) and holds both edits.
value() { grep -E "^$1 *=" "$work/a/Veltrane.ini" | tail -1 | sed 's/^[^=]*= *//; s/[ ;].*//'; }

lost=0 cut=0 failed=0
for ((i = 0; i < rounds; i++)); do
    fresh
    "$check" --set RainModeKey=F9 "$work/a/Veltrane.ini" >/dev/null 2>&1 &
    first=$!
    "$check" --set SkipNIS=1 "$work/b/Veltrane.ini" >/dev/null 2>&1 &
    second=$!
    wait $first; s1=$?
    wait $second; s2=$?
    [ "$s1" -ne 2 ] && [ "$s2" -ne 2 ] || failed=$((failed + 1))
    now=$(stat -c %s "$work/a/Veltrane.ini")
    links=$(stat -c %h "$work/a/Veltrane.ini")
    if [ "$now" -lt "$size" ] || [ "$links" -ne 2 ]; then
        cut=$((cut + 1))
    elif [ "$(value RainModeKey)" != 0x78 ] && [ "$(value RainModeKey)" != 120 ] || [ "$(value SkipNIS)" != 1 ]; then
        lost=$((lost + 1))
    fi
done
echo "race of two --set through two hard-linked names, $rounds rounds ($size-byte file):" \
     "lost edits $lost, cut files $cut, saves refused $failed"

# Kills at random moments of a save that writes the file in place: the file
# is either whole (old or new), or a copy ~vo... beside it holds it as it
# was, which the check names.
whole=0 restorable=0 broken=0 named=0
old=$(sha256sum <"$base")
for ((i = 0; i < kills; i++)); do
    fresh
    "$check" --set RainModeKey=F9 "$work/a/Veltrane.ini" >/dev/null 2>&1 &
    pid=$!
    ms=$(( (RANDOM * 32768 + RANDOM) % window ))
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    now=$(stat -c %s "$work/a/Veltrane.ini")
    copy=$(ls "$work"/a/~vo* 2>/dev/null | head -1)
    if [ "$now" -ge "$size" ] && { [ "$(sha256sum <"$work/a/Veltrane.ini")" = "$old" ] || [ "$(value RainModeKey)" = 0x78 ] || [ "$(value RainModeKey)" = 120 ]; }; then
        whole=$((whole + 1))
    elif [ -n "$copy" ] && [ "$(sha256sum <"$copy")" = "$old" ]; then
        restorable=$((restorable + 1))
        "$check" "$work/a/Veltrane.ini" 2>&1 | grep -q "$(basename "$copy")" && named=$((named + 1))
    else
        broken=$((broken + 1))
    fi
done
echo "kills during a save of a hard-linked file, $kills: whole $whole," \
     "cut with the old content in a copy beside it $restorable (named by the check: $named)," \
     "cut with no copy $broken"
