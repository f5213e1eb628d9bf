#!/usr/bin/env python3
"""Prints the benchmark report from the paired figures of one run.

usage: report.py IMPORT.jsonl PROCESS.jsonl GEOMETRY.jsonl

The files are the JSON lines of import_pairs, process_benchmark.py and
geometry_pairs.py. Every ratio is the median of the per-pair ratios (each
pair run back to back), with the smallest and largest of them; times and
rates are medians over the pairs, for reading. Prints one line per figure
and whether its goal holds; exits 0 either way (the figures are for
reading, not a gate).
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairs  # noqa: E402

SIZES = (1000, 10000, 100000, 1000000)
HOST_POINTS = 100000
# Goals: the import within 1.5x the bare getline loop (1.3x into a grid
# that keeps nothing), the reference host within 2x the import alone and,
# with its messages on, within its floor, at least 30x the peer's points
# per second, and the time per point block within 10 % over the sizes.
IMPORT_GOAL = 1.5
# The import into a grid that keeps nothing: the plug-in alone.
PLUGIN_GOAL = 1.3
HOST_GOAL = 2.0
# The host with its messages on within the floor of its CSV run (csv_floor).
FLOOR_GOAL = 1.0
PEER_GOAL = 30.0
SPREAD_GOAL = 0.10
GEOMETRY_GOAL = 1.3


def verdict(ok):
    return "holds" if ok else "MISSED"


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} cores, {model}"


def ratio_of(entry):
    return pairs.Ratio(entry["subject"], entry["baseline"])


def rate(points, seconds):
    per_second = points / seconds
    return f"{per_second / 1e6:.2f} M" if per_second >= 1e6 else f"{per_second / 1e3:.1f} k"


def report_import(imp):
    print(f"import against the bare getline loop over the same file (goal: at most {IMPORT_GOAL:g}x)")
    per_point = {}
    for size in SIZES:
        entry = imp.get(("import/getline", size))
        if not entry:
            continue
        ratio = ratio_of(entry)
        seconds = statistics.median(entry["subject"])
        per_point[size] = seconds / size
        print(f"  {size:>9,} points: ratio {ratio.text()}; import {seconds * 1e3:.2f} ms, "
              f"{entry['bytes'] / seconds / 1e6:.0f} MB/s, {rate(size, seconds)} points/s  "
              f"{verdict(ratio.median <= IMPORT_GOAL)}")
    if len(per_point) > 1:
        lo, hi = min(per_point.values()), max(per_point.values())
        spread = hi / lo - 1
        print(f"  time per point block over the sizes (medians): {lo * 1e9:.0f} to {hi * 1e9:.0f} ns, "
              f"spread {spread * 100:.0f}% (goal: within {SPREAD_GOAL * 100:.0f}%)  "
              f"{verdict(spread <= SPREAD_GOAL)}")
    entry = imp.get(("import_keeping_nothing/getline", HOST_POINTS))
    if entry:
        ratio = ratio_of(entry)
        print(f"  {HOST_POINTS:,} points into a grid that keeps nothing: ratio {ratio.text()} "
              f"(goal: at most {PLUGIN_GOAL:g}x)  {verdict(ratio.median <= PLUGIN_GOAL)}")


def report_host(imp, proc):
    in_process = imp.get(("host_process/import", HOST_POINTS))
    processes = proc.get(("host_process/import_only_process", HOST_POINTS))
    if not in_process and not processes:
        return
    print()
    print(f"reference host, r326-import --format csv with station coordinates, {HOST_POINTS:,} points "
          f"(goal: at most {HOST_GOAL:g}x the import)")
    if in_process:
        ratio = ratio_of(in_process)
        host = statistics.median(in_process["subject"])
        print(f"  whole process against the import alone (in one process, into the host's grid): "
              f"ratio {ratio.text()}  {verdict(ratio.median <= HOST_GOAL)}")
        print(f"  (medians: host process {host * 1e3:.0f} ms, {rate(HOST_POINTS, host)} points/s; "
              f"import {statistics.median(in_process['baseline']) * 1e3:.0f} ms)")
    if processes:
        ratio = ratio_of(processes)
        print(f"  whole process against a process that only imports (import_only): "
              f"ratio {ratio.text()}  {verdict(ratio.median <= HOST_GOAL)}")
        calls = processes.get("import_call")
        if calls:
            print(f"  (medians: host process {statistics.median(processes['subject']) * 1e3:.0f} ms, "
                  f"import_only process {statistics.median(processes['baseline']) * 1e3:.0f} ms, "
                  f"of which its import call {statistics.median(calls) * 1e3:.0f} ms)")


def report_floor(proc):
    entry = proc.get(("host_messages_process/csv_floor_process", HOST_POINTS))
    if not entry:
        return
    ratio = ratio_of(entry)
    print()
    print(f"reference host with its messages on, CSV with station coordinates, {HOST_POINTS:,} points, "
          f"against csv_floor, the same {entry['csv_bytes'] / 1e6:.1f} MB of CSV by the least work "
          f"(goal: at most {FLOOR_GOAL:g}x)")
    print(f"  ratio {ratio.text()}  {verdict(ratio.median <= FLOOR_GOAL)}")
    print(f"  (medians: host process {statistics.median(entry['subject']) * 1e3:.0f} ms, "
          f"csv_floor {statistics.median(entry['baseline']) * 1e3:.0f} ms; the two CSV files "
          f"are the same bytes)")


def report_peer(proc):
    entry = next((e for (name, _), e in proc.items() if name == "peer_process/host_process"), None)
    print()
    if not entry:
        print("peer: not measured (totalopenstation is not installed)")
        return
    points = entry["points"]
    ratio = ratio_of(entry)
    version = entry.get("peer_version") or "unknown version"
    print(f"peer: Total Open Station {version}, totalopenstation-cli-parser -f leica_gsi -t csv, "
          f"on the same {points:,} observations as a Leica GSI-16 file")
    print(f"  r326-import --format csv with station coordinates: "
          f"{rate(points, statistics.median(entry['baseline']))} points/s; peer: "
          f"{rate(points, statistics.median(entry['subject']))} points/s (medians)")
    print(f"  r326-import is {ratio.text(1)} times as fast (goal: at least {PEER_GOAL:g}x)  "
          f"{verdict(ratio.median >= PEER_GOAL)}")
    print(f"  checked: the peer wrote {entry['peer_rows']:,} point rows, their coordinates within "
          f"{entry['largest_difference']:.1g} m of the host's")


def report_geometry(geo):
    if not geo:
        return
    print()
    print(f"geometry per call against the mathematics calls it makes (goal: at most {GEOMETRY_GOAL:g}x)")
    for (name, _), entry in geo.items():
        per_call = statistics.median(entry["subject"]) * 1e9
        line = f"  {name[3:]:<22} {per_call:7.2f} ns per call"
        baseline = entry.get("baseline_name")
        if entry["baseline"] is None:
            line += "  (no mathematics call: for reading)"
        else:
            ratio = ratio_of(entry)
            line += f", against {baseline[3:]}: ratio {ratio.text()}"
            line += "  (no mathematics call: for reading)" if baseline == "BM_Bare_Difference" \
                else f"  {verdict(ratio.median <= GEOMETRY_GOAL)}"
        print(line)


def main(import_path, process_path, geometry_path):
    imp = pairs.read_figures(import_path)
    proc = pairs.read_figures(process_path) if os.path.exists(process_path) else {}
    geo = pairs.read_figures(geometry_path) if os.path.exists(geometry_path) else {}
    print(f"machine: {machine()}")
    print("every ratio: the median of per-pair ratios (smallest to largest), each pair run back to back")
    print()
    report_import(imp)
    report_host(imp, proc)
    report_floor(proc)
    report_peer(proc)
    report_geometry(geo)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    main(*sys.argv[1:])
