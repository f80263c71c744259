"""Turns the raw figures of bench/run.sh into one table.

table.py OUT_DIR MAP_FILE HOST_EXE [BITS]: BITS (32 or 64) is the width of the
Windows build that was measured. OUT_DIR holds native.json (Google
Benchmark), memory.txt, loads.txt, idle.txt, host.txt and Veltrane.asi.
"""
import collections
import json
import os
import re
import statistics
import sys

out, map_file, host_exe = sys.argv[1], sys.argv[2], sys.argv[3]
bits = sys.argv[4] if len(sys.argv) > 4 else "32"
rows = []


def row(measure, figure, reference="", ratio="", goal="", met=""):
    rows.append((measure, figure, reference, ratio, goal, met))


def verdict(ok):
    return "yes" if ok else "NO"


# Parser throughput, side by side.
bench = {b["name"]: b for b in json.load(open(os.path.join(out, "native.json")))["benchmarks"]}
sizes = {1024: "1 KB", 1048576: "1 MB", 52428800: "50 MB"}
for size, label in sizes.items():
    ours = bench[f"BM_IniDocumentParse/{size}"]["bytes_per_second"] / 1e6
    theirs = bench[f"BM_INIReaderParse/{size}"]["bytes_per_second"] / 1e6
    row(f"parse {label}, MB/s (ref: INIReader)", f"{ours:.0f}", f"{theirs:.0f}", f"{ours / theirs:.2f}x",
        ">= 1.5x", verdict(ours / theirs >= 1.5))

# Peak memory of one parse, each parser in its own process.
memory = {}
for line in open(os.path.join(out, "memory.txt")):
    parser, size, *fields = line.split()
    memory[(parser, int(size))] = dict(f.split("=") for f in fields)
for size, label in sizes.items():
    ours, theirs = memory[("veltrane", size)], memory[("inireader", size)]
    heap_ours, heap_theirs = int(ours["heap_peak_bytes"]) / 1024, int(theirs["heap_peak_bytes"]) / 1024
    row(f"parse {label}, peak heap KB (ref: INIReader)", f"{heap_ours:.0f}", f"{heap_theirs:.0f}",
        f"{heap_ours / heap_theirs:.2f}x", "<= 1x", verdict(heap_ours <= heap_theirs))
    rss_ours, rss_theirs = int(ours["max_rss_kb"]), int(theirs["max_rss_kb"])
    row(f"parse {label}, process max RSS KB", f"{rss_ours}", f"{rss_theirs}", f"{rss_ours / rss_theirs:.2f}x")


def micro(name):
    b = bench[name]
    scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale


row("startUp with a full INI, native, CPU us", f"{micro('BM_StartUp'):.1f}",
    goal="", met="")
row("startUp allocations per run", f"{bench['BM_StartUp']['allocs_per_run']:.0f}")
for name, label in (("BM_HotkeyPassIdle", "idle"), ("BM_HotkeyPassPress", "with a press")):
    row(f"hotkey pass {label}, fake platform, CPU ns", f"{micro(name) * 1e3:.0f}")
    allocations = bench[name]["allocs_per_pass"]
    row(f"hotkey pass {label}, allocations per pass", f"{allocations:g}", goal="0", met=verdict(allocations == 0))

# LoadLibrary, same process, empty plug-in first.
loads = collections.defaultdict(list)
refused = 0
for line in open(os.path.join(out, "loads.txt")):
    path, microseconds, result = line.split()
    loads[os.path.basename(path)].append(float(microseconds))
    refused += result != "loaded"
if loads:
    ours, theirs = statistics.median(loads["Veltrane.asi"]), statistics.median(loads["EmptyPlugin.asi"])
    row(f"LoadLibrary under Wine, median of {len(loads['Veltrane.asi'])}, us (ref: empty DLL)",
        f"{ours:.0f}", f"{theirs:.0f}", f"{ours / theirs:.2f}x", "<= 1.5x", verdict(ours / theirs <= 1.5))
    ours_min, theirs_min = min(loads["Veltrane.asi"]), min(loads["EmptyPlugin.asi"])
    row("LoadLibrary under Wine, fastest, us", f"{ours_min:.0f}", f"{theirs_min:.0f}",
        f"{ours_min / theirs_min:.2f}x")
    if refused:
        row("LoadLibrary refusals (should be 0)", str(refused))

# Idle CPU over 10 s windows.
idle = collections.defaultdict(list)
for line in open(os.path.join(out, "idle.txt")):
    fields = line.split()
    if len(fields) >= 5:
        idle[fields[0]].append(float(fields[4]))
if idle.get("veltrane"):
    ours = statistics.mean(idle["veltrane"])
    theirs = statistics.mean(idle["sleeploop"]) if idle.get("sleeploop") else float("nan")
    row(f"idle CPU, % of a core, 10 s x {len(idle['veltrane'])} (ref: a thread that only sleeps 10 ms)",
        f"{ours:.2f}", f"{theirs:.2f}", f"{ours / theirs:.2f}x" if theirs else "", "< 0.5", verdict(ours < 0.5))

# Key down to the first host call or write, in the simulated host.
host_file = os.path.join(out, "host.txt")
if host_exe and os.path.exists(host_file):
    delays, in_press, taken, load_ms = [], False, False, None
    for line in open(host_file):
        if line.startswith("> "):
            in_press, taken = line.startswith("> press"), False
        elif line.startswith("load:") and "in " in line:
            load_ms = float(re.search(r"in ([0-9.]+) ms", line).group(1))
        elif in_press and not taken and "[+" in line and line.strip().startswith(("call", "write")):
            delays.append(float(re.search(r"\[\+([0-9.]+) ms\]", line).group(1)))
            taken = True
    if delays:
        median = statistics.median(delays)
        row(f"key down to host call, median of {len(delays)} presses, ms", f"{median:.2f}", "10 (the pass)",
            "", "<= 12", verdict(median <= 12))
        row("key down to host call, worst, ms", f"{max(delays):.2f}")
    else:
        row("key down to host call", "no timed presses in the host's output", "", "", "<= 12", "NO")
    if load_ms is not None:
        row("LoadLibrary in the simulated host (one run), ms", f"{load_ms:.2f}")
else:
    row("key down to host call", "not measured: the simulated host is missing", "", "", "<= 12", "")

# Size and what makes it up.
size = os.path.getsize(os.path.join(out, "Veltrane.asi"))
row("Veltrane.asi size, bytes", str(size))

print()
widths = [max(len(r[i]) for r in rows + [("measure", "Veltrane", "reference", "ratio", "goal", "met")])
          for i in range(6)]
header = ("measure", "Veltrane", "reference", "ratio", "goal", "met")
print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")

if os.path.exists(map_file):
    text = open(map_file).read().split("Linker script and memory map", 1)[-1]
    members = collections.Counter()
    for match in re.finditer(r"^ \.\S+\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)", text, re.M):
        address, length, source = match.groups()
        if int(address, 16):
            members[re.sub(r".*/", "", source)] += int(length, 16)
    print("\nLargest parts of Veltrane.asi (bytes in the image, from the link map):")
    for source, length in members.most_common(12):
        print(f"  {length:8d}  {source}")
    ours = sum(v for k, v in members.items() if k.startswith(("libveltrane_", "dll_main", "objects.a")))
    print(f"  {ours:8d}  the module's own code and data (libveltrane_*)")

cpu = ""
if os.path.exists("/proc/cpuinfo"):
    models = re.findall(r"model name\s*:\s*(.*)", open("/proc/cpuinfo").read())
    cpu = f"{models[0]} x {len(models)}" if models else ""
wine = os.environ.get("VELTRANE_WINE", "wine")
print(f"\nMachine: {cpu}; Wine: {os.popen(wine + ' --version 2>/dev/null').read().strip()}")
if bits == "32":
    print("Windows figures: the 32-bit build, Veltrane.asi as players get it, under 32-bit Wine.")
else:
    print("Windows figures: the 64-bit build of the same sources under 64-bit Wine (this machine cannot run "
          "32-bit programs); Veltrane.asi as shipped is the 32-bit build.")
