#!/usr/bin/env python3
"""Prints the benchmark ratios from Google Benchmark JSON files.

usage: report.py IMPORT.json GEOMETRY.json

Each figure is the median over the run's repetitions; every ratio compares
two figures of the same run. Prints one line per target and whether it
holds; exits 0 either way (the figures are for reading, not a gate).
"""
import json
import sys


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            out[b["run_name"]] = b
    return data.get("context", {}), out


def seconds(entry):
    # real_time is in the benchmark's time unit
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry["real_time"] * unit


def verdict(ok):
    return "holds" if ok else "MISSED"


def main(import_path, geometry_path):
    context, imp = medians(import_path)
    _, geo = medians(geometry_path)
    repetitions = next(iter(imp.values()), {}).get("repetitions", "?")
    print(f"machine: {context.get('num_cpus')} cpus at {context.get('mhz_per_cpu')} MHz; "
          f"medians of {repetitions} repetitions, interleaved")
    print()
    print("import against the bare getline loop over the same file (target: at most 2x)")
    per_point = {}
    for size in (1000, 10000, 100000, 1000000):
        base = imp.get(f"BM_GetlineBaseline/{size}")
        run = imp.get(f"BM_Import/{size}")
        if not base or not run:
            continue
        ratio = seconds(run) / seconds(base)
        per_point[size] = seconds(run) / size
        mbps = run["bytes_per_second"] / 1e6
        print(f"  {size:>9} points: import {seconds(run) * 1e3:9.2f} ms ({mbps:6.1f} MB/s, "
              f"{size / seconds(run) / 1e6:5.2f} M points/s), getline "
              f"{seconds(base) * 1e3:8.2f} ms, ratio {ratio:4.2f}  {verdict(ratio <= 2.0)}")
    if per_point:
        lo, hi = min(per_point.values()), max(per_point.values())
        spread = hi / lo - 1
        print(f"  time per point block: {lo * 1e9:.0f} to {hi * 1e9:.0f} ns, spread "
              f"{spread * 100:.0f}% (target: within 10%)  {verdict(spread <= 0.10)}")
    nocopy = imp.get("BM_ImportNoCopy/100000")
    base = imp.get("BM_GetlineBaseline/100000")
    if nocopy and base:
        print(f"  100000 points into a grid that keeps nothing: {seconds(nocopy) * 1e3:.2f} ms, "
              f"ratio {seconds(nocopy) / seconds(base):4.2f} (the rest is the copy into the grid)")
    host = imp.get("BM_ReferenceHostCsv/100000/real_time")
    run = imp.get("BM_Import/100000")
    if host and run:
        ratio = seconds(host) / seconds(run)
        print()
        print(f"reference host, csv of 100,000 points to a file: {seconds(host) * 1e3:.1f} ms, "
              f"{ratio:.2f} x the import alone (target: at most 3x)  {verdict(ratio <= 3.0)}")
    print()
    print("geometry per call against the mathematics calls it makes (target: at most 1.3x)")
    pairs = [("BM_ReduceSlope", "BM_Libm_SinCos", True),
             ("BM_BearingDistGon", "BM_Libm_Atan2Sqrt", True),
             ("BM_SeriesStdDev", "BM_Libm_SeriesSqrt", True),
             ("BM_GonFunctions", "BM_Bare_Difference", False),
             ("BM_ClosestPointsOfLines", None, False)]
    for name, baseline, targeted in pairs:
        entry = geo.get(name)
        if not entry:
            continue
        per_call = 1e9 / entry["items_per_second"]
        line = f"  {name[3:]:<22} {per_call:8.2f} ns per call"
        if baseline and geo.get(baseline):
            base = 1e9 / geo[baseline]["items_per_second"]
            ratio = per_call / base
            line += f", {baseline[3:]} {base:8.2f} ns, ratio {ratio:4.2f}"
            if targeted:
                line += f"  {verdict(ratio <= 1.3)}"
            else:
                line += "  (no mathematics call: for reading)"
        else:
            line += "  (no mathematics call: for reading)"
        print(line)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
