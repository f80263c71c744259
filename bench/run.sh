#!/usr/bin/env bash
# Builds and runs every benchmark and prints one table: each figure, the
# reference it is compared with, the ratio and the goal.
#   bench/run.sh            everything (about 6 minutes)
#   PRESSES=100 LOADS=41 bench/run.sh
# Native figures come from Google Benchmark (bench/benchmarks.cpp) and
# bench/parser_memory.cpp; the Windows ones from Veltrane.asi under Wine:
# LoadLibrary and idle CPU through bench/load_time.cpp, key-to-call delay
# through the simulated host (tests/host, --timing). Nothing here fails on a
# slow machine: the goals are printed beside the figures, not checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/setup.sh
. "$root/scripts/setup.sh"

presses=${PRESSES:-60}
loads=${LOADS:-21}
idleRuns=${IDLE_RUNS:-3}
native=$root/build/c-bench-native
# The Windows figures come from the 32-bit build where this machine runs
# 32-bit programs, else from the 64-bit build of the same sources: never from
# the emulated PC (scripts/pc32), whose software CPU says nothing about speed.
if [ "$(veltrane_runnable_windows_tree)" = windows ]; then
    bits=32 toolchain=mingw-i686 windows=$root/build/c-bench-windows
else
    bits=64 toolchain=mingw-x86_64 windows=$root/build/c-bench-windows64
    echo "$(veltrane_runs_32bit || true): measuring the 64-bit build under 64-bit Wine, not the emulated PC" >&2
fi
out=$(mktemp -d /tmp/veltrane-bench.XXXXXX)
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

echo "== Building (native: $native, Windows: $windows)" >&2
cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DVELTRANE_BENCH=ON -DVELTRANE_TESTS=OFF >/dev/null
cmake --build "$native" -j"$jobs" --target veltrane_bench veltrane_parser_memory >/dev/null
cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DVELTRANE_BENCH=ON -DVELTRANE_TESTS=ON >/dev/null
winTargets=(Veltrane veltrane_empty_dll veltrane_sleep_loop_dll veltrane_load_time)
hostExe=""
if [ -f "$root/tests/host/CMakeLists.txt" ]; then
    winTargets+=(VeltraneHost)
    hostExe=$windows/tests/host/VeltraneHost.exe
fi
cmake --build "$windows" -j"$jobs" --target "${winTargets[@]}" >/dev/null

echo "== Native benchmarks" >&2
"$native/bench/veltrane_bench" --benchmark_format=json --benchmark_out="$out/native.json" \
    --benchmark_out_format=json >/dev/null 2>"$out/native.err"
for parser in veltrane inireader; do
    for size in 1024 1048576 52428800; do
        echo "$parser $size $("$native/bench/veltrane_parser_memory" "$parser" "$size")"
    done
done >"$out/memory.txt"

echo "== Windows benchmarks ($bits-bit build) under $bits-bit Wine" >&2
veltrane_wine_env "$bits"
plugins=$out/plugins
mkdir -p "$plugins"
cp "$windows/Veltrane.asi" "$windows/bench/EmptyPlugin.asi" "$windows/bench/SleepLoopPlugin.asi" \
    "$root/dist/Veltrane.ini" "$plugins/"
loader=$windows/bench/veltrane_load_time.exe
# The empty plug-in goes first: a plug-in loaded after Veltrane would share
# the CPU with the start of its thread.
for _ in $(seq "$loads"); do
    "$VELTRANE_WINE" "$loader" "Z:$plugins/EmptyPlugin.asi" "Z:$plugins/Veltrane.asi"
done >"$out/loads.txt"
for _ in $(seq "$idleRuns"); do
    echo "veltrane $("$VELTRANE_WINE" "$loader" --idle 10 "Z:$plugins/Veltrane.asi" | grep '^idle')"
    echo "sleeploop $("$VELTRANE_WINE" "$loader" --idle 10 "Z:$plugins/SleepLoopPlugin.asi" | grep '^idle')"
done >"$out/idle.txt"

if [ -n "$hostExe" ]; then
    # Presses of keys that each make a host call, after a wait of 0..19 ms so
    # that the key goes down at every point of the module's 10 ms pass.
    python3 - "$presses" >"$out/script.txt" <<'EOF'
import random, sys
random.seed(6)
keys = ["F3", "F6", "F5", "F4", "K", "F7"]
for i in range(int(sys.argv[1])):
    print(f"wait {random.randrange(20)} press {keys[i % len(keys)]}")
EOF
    mkdir -p "$out/game"
    cp "$windows/Veltrane.asi" "$root/dist/Veltrane.ini" "$out/game/"
    "$VELTRANE_WINE" "$hostExe" --timing --script "Z:$out/script.txt" \
        "$out/game" >"$out/host.txt" 2>&1 || true
fi

cp "$windows/Veltrane.asi" "$out/Veltrane.asi"
VELTRANE_WINE=$VELTRANE_WINE python3 "$root/bench/table.py" "$out" "$windows/Veltrane.map" "$hostExe" "$bits"
echo "(raw figures in $out)" >&2

echo "== The players' tools on 50 MB files (native)" >&2
cmake --build "$native" -j"$jobs" --target veltrane-check >/dev/null
"$root/bench/tools.sh" "$native/tools/veltrane-check"

echo "== Reading the installation of a crowded game folder (native)" >&2
"$root/bench/installation.sh" "$native/tools/veltrane-check"
