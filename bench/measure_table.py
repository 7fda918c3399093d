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


def road_fastest(n):
    """Each command's fastest run at n lines: noise from other work on the machine only adds."""
    runs = [json.loads(path.read_text())["benchmarks"][0] for path in road_runs(n)]
    names = set().union(*runs)
    return {name: min(run[name] for run in runs)
            for name in names if all(isinstance(run.get(name), (int, float)) for run in runs)}


def road_peak_mb(n):
    return max(peak_mb(path.name[:-len(".json")] + ".time") for path in road_runs(n))


def paired_ratios(name):
    """The 100k / 10k ratio of each run (run K at both sizes, measured one after the other)."""
    ratios = []
    for small_path in road_runs(10000):
        large_path = out / small_path.name.replace("road_10000", "road_100000")
        if not large_path.exists():
            continue
        small = json.loads(small_path.read_text())["benchmarks"][0].get(name)
        large = json.loads(large_path.read_text())["benchmarks"][0].get(name)
        if isinstance(small, (int, float)) and isinstance(large, (int, float)) and small > 0:
            ratios.append(large / small)
    return ratios


road = {n: road_medians(n) for n in (10000, 100000)}
fastest = {n: road_fastest(n) for n in (10000, 100000)}
runs = len(road_runs(100000))
commands = ["Start", "Edit", "Match", "ByLen", "Mhname", "Elv-set", "Gelv", "Region", "GetData",
            "Project", "Solve"]
print("| figure | 10k | 100k | time ratio | fastest runs | run by run | instruction ratio |")
print("|---|---:|---:|---:|---:|---:|---:|")


def instruction_cell(a, b, which):
    """The ratio of two counts with the counts, or nothing when one is missing."""
    if not a or not b:
        return ""
    return f"{b / a:.1f} ({which}: {a / 1e6:,.0f} M, {b / 1e6:,.0f} M)"


engine_solve = instruction_cell(count("solve_1000"), count("solve_10000"), "10k / 1k")
if count("solve_100000"):
    engine_solve = instruction_cell(count("solve_10000"), count("solve_100000"), "100k / 10k")
road_solve = instruction_cell(count("road_solve_10000"), count("road_solve_100000"), "100k / 10k")
instructions = {
    "ByLen": instruction_cell(count("bylen_10000"), count("bylen_100000"), "100k / 10k"),
    "Solve": "; ".join(part for part in (f"in the road {road_solve}" if road_solve else "",
                                         f"bench_engine_solve {engine_solve}" if engine_solve else "")
                       if part),
}


def print_row(name, small, large, cell, each=(), best=None):
    ratio = large / small if small > 0 else float("nan")
    spread = f"{min(each):.1f} to {max(each):.1f}" if each else ""
    best_cell = f"{best[1] / best[0]:.1f}" if best and best[0] > 0 else ""
    print(f"| {name} | {small:.3f} s | {large:.2f} s | {ratio:.1f} | {best_cell} | {spread} "
          f"| {cell} |")


for name in commands:
    small, large = road[10000].get(name), road[100000].get(name)
    if small is not None and large is not None:
        print_row(name, small, large, instructions.get(name, ""), paired_ratios(name),
                  (fastest[10000].get(name, 0), fastest[100000].get(name, 0)))
drawplan_path = out / "drawplan.json"
if drawplan_path.exists():
    # Run names are "BM_DrawPlan/<lines>/iterations:3"; a time is one iteration's.
    medians = {run["run_name"].split("/")[1]: run["real_time"] / 1000
               for run in json.loads(drawplan_path.read_text())["benchmarks"]
               if run.get("aggregate_name") == "median"}
    small, large = medians.get("10000"), medians.get("100000")
    if small and large:
        print_row(f"Draw Plan (bench_acad_load, median of {runs})", small, large,
                  instruction_cell(count("drawplan_10000"), count("drawplan_100000"), "100k / 10k"))
print(f"| peak memory, the road alone (highest of {runs} runs) | {road_peak_mb(10000):,.0f} MB "
      f"| {road_peak_mb(100000):,.0f} MB | | | | |")
load = counters("load.json")
print(f"| load of the drawing after Region ({load.get('MB', 0):.0f} MB) | | "
      f"{load['real_time'] / 1000:.2f} s, {peak_mb('load.time'):,.0f} MB peak | | | | |")
dxf = (out / "dxf.txt").read_text()
for line in dxf.splitlines():
    if line.startswith("read of") or line.startswith("save of"):
        print(f"| bench_dxf: {line} | | | | | | |")
