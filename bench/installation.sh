#!/usr/bin/env bash
# Reading the installation of a crowded game folder: veltrane-check given the
# folder (which reads the installation once, then the INI it finds) on three
# shapes of scripts\: 20,000 files of which 200 are .asi plug-ins, 20,000
# small .asi plug-ins, and 20,000 subfolders. Prints the median and the
# slowest of RUNS runs (default 5) beside the goal: 0.5 s for the first
# shape. Nothing fails on a slow machine: the goal is printed, not checked.
#   bench/installation.sh [PATH_TO_VELTRANE_CHECK]
# Without a path it builds veltrane-check in build/c-bench-native (Release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
check=${1:-}
if [ -z "$check" ]; then
    native=$root/build/c-bench-native
    cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DVELTRANE_BENCH=ON -DVELTRANE_TESTS=OFF >/dev/null
    cmake --build "$native" -j2 --target veltrane-check >/dev/null
    check=$native/tools/veltrane-check
fi
work=$(mktemp -d /tmp/veltrane-install-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Game folders of small PE headers: the supported nfsc.exe, a loader with the
# 2016 build's texts, Veltrane in scripts\ beside the crowd.
python3 - "$work" <<'PY'
import os, struct, sys
def pe(dll=True, entry=0x1000, text=b''):
    f = bytearray(0x200)
    f[0:2] = b'MZ'
    struct.pack_into('<I', f, 0x3C, 0x80)
    f[0x80:0x84] = b'PE\0\0'
    struct.pack_into('<HHxxxxxxxxxxxxHH', f, 0x84, 0x14C, 1, 0xE0, 0x2102 if dll else 0x0102)
    struct.pack_into('<H', f, 0x98, 0x10B)
    struct.pack_into('<I', f, 0x98 + 0x10, entry)
    struct.pack_into('<I', f, 0x98 + 60, 0x200)
    struct.pack_into('<I', f, 0x98 + 92, 16)
    table = 0x98 + 0xE0
    f[table:table + 5] = b'.data'
    struct.pack_into('<IIII', f, table + 8, 0x200, 0x1000, 0x200, 0x200)
    section = bytearray(0x200)
    section[:len(text)] = text
    return bytes(f + section)
work = sys.argv[1]
for shape in ('200-of-20000', '20000-asi', '20000-folders'):
    game = f'{work}/{shape}'
    os.makedirs(f'{game}/scripts')
    open(f'{game}/nfsc.exe', 'wb').write(pe(dll=False, entry=0x47e926))
    open(f'{game}/dinput8.dll', 'wb').write(pe(text=b"ASI Loader. This library isn't supported."))
    open(f'{game}/scripts/Veltrane.asi', 'wb').write(pe(text=b'Please use v1.4 English nfsc.exe'))
    open(f'{game}/scripts/Veltrane.ini', 'wb').write(b'[KeysConfig]\r\nRainModeKey = 114\r\n')
    for i in range(20000):
        if shape == '20000-folders':
            os.makedirs(f'{game}/scripts/mod{i:05d}')
        elif shape == '20000-asi' or i % 100 == 0:
            open(f'{game}/scripts/plugin{i:05d}.asi', 'wb').write(pe(text=b'another plug-in'))
        else:
            open(f'{game}/scripts/file{i:05d}.txt', 'wb').write(b'log line\n')
PY

printf '%-16s %9s %9s   %s\n' shape median slowest goal
for shape in 200-of-20000 20000-asi 20000-folders; do
    times=()
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -f '%e' -o "$work/time" "$check" "$work/$shape" >/dev/null 2>&1 || true
        times+=("$(tail -n 1 "$work/time")")
    done
    sorted=$(printf '%s\n' "${times[@]}" | sort -g)
    median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
    slowest=$(tail -n 1 <<<"$sorted")
    case $shape in 200-of-20000) goal="0.5 s" ;; 20000-asi) goal="(none; 3.4 s before)" ;; *) goal="(none; 2.5 s before)" ;; esac
    printf '%-16s %9.2f %9.2f   %s\n' "$shape" "$median" "$slowest" "$goal"
done
