#!/usr/bin/env python3
"""Prints the tables of bench/README.md's section "The whole road, command by command" from the
files bench/road_table.sh leaves in its output dir: road_<n>.json (bench_town's counters),
road_<n>.time (/usr/bin/time -v), ezdxf_<n>.txt (bench_dxf), openpyxl_<n>.txt (bench_xlsx),
machine, commit and loadavg.

    python3 bench/road_table.py output-dir [sizes...]     # sizes default 1000 10000 100000
"""
import json
import re
import sys
from pathlib import Path

out = Path(sys.argv[1])
sizes = [int(n) for n in sys.argv[2:]] or [1000, 10000, 100000]

# The road's commands in the order the road runs them; counters not named here (commands added
# to bench_town later) follow in their own order.
ROAD = ["Start", "Edit", "Match", "ByLen", "Mhname", "Elv-set", "Gelv", "Region", "GetData",
        "Project", "Solve", "View", "SlopeEdit", "DrawAll", "ProfileDxf", "WriteBack", "Output",
        "OutToFile", "SetData", "Direct", "DSBlock", "SetDataBlock", "SetSheet", "ColorReset", "Depth-Velocity",
        "SetExcel", "GetExcel", "SolveWorkbook", "Save"]
NOT_COMMANDS = {"load", "write", "read", "MB", "ezdxf", "ezdxf/load"}


def label(n):
    return f"{n // 1000}k" if n % 1000 == 0 else str(n)


def counters(n):
    path = out / f"road_{n}.json"
    if not path.exists():
        return {}
    run = json.loads(path.read_text())["benchmarks"][0]
    skip = {"real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads",
            "family_index", "per_family_instance_index"}
    return {k: v for k, v in run.items()
            if isinstance(v, (int, float)) and k not in skip and k not in NOT_COMMANDS}


def peak_mb(n):
    path = out / f"road_{n}.time"
    if not path.exists():
        return None
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", path.read_text())
    return int(found.group(1)) / 1024 if found else None


def seconds(value):
    if value is None:
        return ""
    if value < 0.01:
        return f"{value * 1000:.1f} ms"
    if value < 1:
        return f"{value * 1000:.0f} ms"
    return f"{value:.2f} s" if value < 100 else f"{value:.0f} s"


def ratio(a, b):
    return f"{b / a:.1f}" if a and b and a > 0 else ""


def comparison(path, pattern):
    """(ours, theirs) seconds of the first line matching pattern ('ours X s, <tool> Y s')."""
    if not path.exists():
        return None, None
    for line in path.read_text().splitlines():
        if re.match(pattern, line):
            ours = re.search(r"ours ([0-9.e+-]+) s", line)
            theirs = re.search(r"(?:ezdxf|openpyxl) ([0-9.e+-]+) s", line)
            return (float(ours.group(1)) if ours else None,
                    float(theirs.group(1)) if theirs else None)
    return None, None


road = {n: counters(n) for n in sizes}
names = [c for c in ROAD if any(c in road[n] for n in sizes)]
names += sorted({c for n in sizes for c in road[n]} - set(names))
small, large = (10000, 100000) if 10000 in sizes and 100000 in sizes else (sizes[-2:] * 2)[:2]

machine = (out / "machine").read_text().split("\n") if (out / "machine").exists() else []
if len(machine) >= 4:
    print(f"Machine: {machine[0]}, {machine[1]} cores, {machine[2]} GB; run {machine[3]}.")
if (out / "commit").exists():
    print(f"Commit: {(out / 'commit').read_text().strip()}.")
loads = [float(x) for x in (out / "loadavg").read_text().split()] if (out / "loadavg").exists() \
    else []
if loads:
    print(f"Load average during the run (1 minute, every 10 s): {min(loads):.0f} to "
          f"{max(loads):.0f}, median {sorted(loads)[len(loads) // 2]:.0f}, on "
          f"{machine[1] if len(machine) > 1 else '?'} cores.")
print()
header = " | ".join(label(n) for n in sizes)
print(f"| command | {header} | T({label(large)})/T({label(small)}) |")
print("|---|" + "---:|" * (len(sizes) + 1))
for name in names:
    cells = " | ".join(seconds(road[n].get(name)) for n in sizes)
    print(f"| {name} | {cells} | {ratio(road[small].get(name), road[large].get(name))} |")
totals = {n: sum(road[n].values()) if road[n] else None for n in sizes}
cells = " | ".join(seconds(totals[n]) for n in sizes)
print(f"| **the whole road** | {cells} | {ratio(totals[small], totals[large])} |")
peaks = {n: peak_mb(n) for n in sizes}
cells = " | ".join(f"{peaks[n]:,.0f} MB" if peaks[n] else "" for n in sizes)
print(f"| peak memory of the process | {cells} | {ratio(peaks[small], peaks[large])} |")

print()
tools = machine[4].split() if len(machine) > 4 and machine[4] else ["?", "?"]
print(f"| drawing (ezdxf {tools[0]}) | MB | our load | ezdxf readfile | ezdxf / ours "
      "| our save | ezdxf saveas | ezdxf / ours |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for n in sizes:
    text = out / f"ezdxf_{n}.txt"
    if not text.exists():
        continue
    which = Path((out / f"ezdxf_{n}.file").read_text().strip()).name \
        if (out / f"ezdxf_{n}.file").exists() else "?"
    megabytes = re.search(r"\((\d+) MB\)", text.read_text())
    load_ours, load_theirs = comparison(text, r"read of")
    save_ours, save_theirs = comparison(text, r"save of")
    what = "after Region" if "region" in which else "at the road's end"
    print(f"| {label(n)}, {what} | {megabytes.group(1) if megabytes else ''} "
          f"| {seconds(load_ours)} | {seconds(load_theirs)} | {ratio(load_ours, load_theirs)} "
          f"| {seconds(save_ours)} | {seconds(save_theirs)} | {ratio(save_ours, save_theirs)} |")

print()
print(f"| workbook (openpyxl {tools[1]}) | our read | openpyxl read | openpyxl / ours | our write "
      "| openpyxl write | openpyxl / ours | Get Excel (openpyxl read / it) "
      "| Set Excel (openpyxl write / it) |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for n in sizes:
    text = out / f"openpyxl_{n}.txt"
    if not text.exists():
        continue
    read_ours, read_theirs = comparison(text, r"read:")
    write_ours, write_theirs = comparison(text, r"write:")
    get, set_ = road[n].get("GetExcel"), road[n].get("SetExcel")
    print(f"| {label(n)} | {seconds(read_ours)} | {seconds(read_theirs)} "
          f"| {ratio(read_ours, read_theirs)} | {seconds(write_ours)} | {seconds(write_theirs)} "
          f"| {ratio(write_ours, write_theirs)} | {seconds(get)} ({ratio(get, read_theirs)}) "
          f"| {seconds(set_)} ({ratio(set_, write_theirs)}) |")
