#!/usr/bin/env python3
"""Prints the table of bench/README.md from the files bench/measure.sh leaves in its output dir."""
import json
import re
import sys
from pathlib import Path

out = Path(sys.argv[1])


def peak_mb(name):
    text = (out / name).read_text()
    kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return kb / 1024


def counters(name):
    data = json.loads((out / name).read_text())
    return data["benchmarks"][0]


def count(name):
    path = out / f"{name}.count"
    if not path.exists() or not path.read_text().strip():
        return None
    return int(path.read_text().strip().replace(",", ""))


def road_runs(n):
    """Every run of the road at n lines: road_n.K.json, or the single road_n.json of older runs."""
    runs = sorted(out.glob(f"road_{n}.*.json"))
    return runs if runs else [out / f"road_{n}.json"]


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def road_medians(n):
    runs = [json.loads(path.read_text())["benchmarks"][0] for path in road_runs(n)]
    names = set().union(*runs)
    return {name: median([run[name] for run in runs if isinstance(run.get(name), (int, float))])
            for name in names if all(isinstance(run.get(name), (int, float)) for run in runs)}


def road_peak_mb(n):
    return max(peak_mb(path.name[:-len(".json")] + ".time") for path in road_runs(n))


road = {n: road_medians(n) for n in (10000, 100000)}
runs = len(road_runs(100000))
commands = ["Start", "Edit", "Match", "ByLen", "Mhname", "Elv-set", "Gelv", "Region", "GetData",
            "Project", "Solve"]
print("| figure | 10k | 100k | time ratio | instruction ratio |")
print("|---|---:|---:|---:|---:|")
instructions = {
    "ByLen": (count("bylen_10000"), count("bylen_100000"), "100k / 10k"),
    "Solve": (count("solve_1000"), count("solve_10000"), "10k / 1k"),
}
if count("solve_100000"):
    instructions["Solve"] = (count("solve_10000"), count("solve_100000"), "100k / 10k")
for name in commands:
    small, large = road[10000].get(name), road[100000].get(name)
    if small is None or large is None:
        continue
    ratio = large / small if small > 0 else float("nan")
    cell = ""
    if name in instructions and all(instructions[name][:2]):
        a, b, which = instructions[name]
        cell = f"{b / a:.1f} ({which}: {a / 1e6:,.0f} M, {b / 1e6:,.0f} M)"
    print(f"| {name} | {small:.3f} s | {large:.2f} s | {ratio:.1f} | {cell} |")
print(f"| peak memory, the road alone (highest of {runs} runs) | {road_peak_mb(10000):,.0f} MB "
      f"| {road_peak_mb(100000):,.0f} MB | | |")
load = counters("load.json")
print(f"| load of the drawing after Region ({load.get('MB', 0):.0f} MB) | | "
      f"{load['real_time'] / 1000:.2f} s, {peak_mb('load.time'):,.0f} MB peak | | |")
dxf = (out / "dxf.txt").read_text()
for line in dxf.splitlines():
    if line.startswith("read of") or line.startswith("save of"):
        print(f"| bench_dxf: {line} | | | | |")
