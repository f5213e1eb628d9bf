#!/usr/bin/env python3
"""--adjust against the same run without it: time and peak memory.

Writes a job of POINTS point blocks over STATIONS stations with a traverse
through them (each station sights the one before and the one after, the
rest are side shots; control at both ends), then runs
`r326-import --format csv -o FILE` on it with and without --adjust in
back-to-back pairs and prints the median time and the peak resident memory
of each, and their ratios (median of the per-pair ratios).

With KIND `grid` the job is a network instead: the stations on a square
grid LEG apart, set up row by row in a snake, each sighting its four
neighbours and the four targets at the centres of its grid cells (shared
with the neighbours), the rest side shots; control at the four corners,
each with a far reference.

usage: adjust_bench.py R326_IMPORT [POINTS [STATIONS [PAIRS [KIND]]]]
"""

import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

LEG = 150.0           # metres between stations
SIDE_SHOT_RANGE = 60  # metres from the station, at most
GON = math.pi / 200


def bearing_gon(de, dn):
    return (math.atan2(de, dn) / GON) % 400.0


def traverse(stations):
    """True coordinates, the setups (station, sighted points) in order and the control."""
    truth = {}
    names = ["T%04d" % i for i in range(stations)]
    for i, name in enumerate(names):
        truth[name] = (1000.0 + LEG * i, 5000.0 + 40.0 * math.sin(i * 0.7), 100.0 + math.sin(i * 0.3))
    truth["BS"] = (1000.0 - LEG, 5000.0, 100.0)
    truth["FS"] = (1000.0 + LEG * stations, 5000.0, 100.0)
    setups = [(name, [names[i - 1] if i > 0 else "BS", names[i + 1] if i + 1 < stations else "FS"])
              for i, name in enumerate(names)]
    return truth, setups, ("BS", names[0], names[-1], "FS")


def grid(stations):
    """The same for a square grid of stations with shared targets."""
    size = max(int(round(math.sqrt(stations))), 2)
    truth = {}
    station = lambda i, j: "S%d.%d" % (i, j)
    target = lambda i, j: "P%d.%d" % (i, j)
    for i in range(size):
        for j in range(size):
            truth[station(i, j)] = (1000.0 + LEG * i + 3.0 * math.sin(7.0 * i + j),
                                    5000.0 + LEG * j + 2.0 * math.cos(5.0 * j + i), 100.0 + math.sin(i + 2.0 * j))
            if i + 1 < size and j + 1 < size:
                truth[target(i, j)] = (1000.0 + LEG * (i + 0.5), 5000.0 + LEG * (j + 0.5), 101.0)
    corners = [(0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)]
    control = []
    for k, (i, j) in enumerate(corners):
        reference = "R%d" % (k + 1)
        e, n, _ = truth[station(i, j)]
        truth[reference] = (e + (-200.0 if i == 0 else 200.0), n + (-90.0 if j == 0 else 90.0), 99.0)
        control += [station(i, j), reference]
    setups = []
    for j in range(size):
        for k in range(size):
            i = k if j % 2 == 0 else size - 1 - k
            sighted = ["R%d" % (c + 1) for c, corner in enumerate(corners) if corner == (i, j)]
            sighted += [station(a, b) for a, b in ((i - 1, j), (i + 1, j), (i, j - 1), (i, j + 1))
                        if 0 <= a < size and 0 <= b < size]
            sighted += [target(a, b) for a in (i - 1, i) for b in (j - 1, j)
                        if 0 <= a < size - 1 and 0 <= b < size - 1]
            setups.append((station(i, j), sighted))
    return truth, setups, tuple(control)


def write_job(folder, points, stations, kind):
    """The download and its control file; returns their paths."""
    truth, setups, control_names = grid(stations) if kind == "grid" else traverse(stations)
    per_station = max(points // len(setups), 3)
    lines = ["JOB:ADJUST-BENCH"]
    for i, (name, targets) in enumerate(setups):
        station = truth[name]
        orientation = (37.0 * i) % 400.0
        lines += ["STA:", "    " + name, "STC:TP", "INH:1.500"]
        shots = [(t, truth[t]) for t in targets]
        for k in range(per_station - len(targets)):
            a = (k * 2.399963) % (2 * math.pi)
            r = 5.0 + (k * 7.31) % SIDE_SHOT_RANGE
            shots.append(("%s-%d" % (name, k), (station[0] + r * math.sin(a), station[1] + r * math.cos(a),
                                               station[2] - 1.0)))
        for target, (e, n, h) in shots:
            de, dn = e - station[0], n - station[1]
            d = math.hypot(de, dn)
            dv = h + 1.3 - station[2] - 1.5
            lines += ["PPT:", "    " + target, "PPC:PT", "PPH:1.300",
                      "RTH:%.4f" % ((bearing_gon(de, dn) - orientation) % 400.0),
                      "RTV:%.4f" % (math.atan2(d, dv) / GON),
                      "RTD:%.3f" % math.hypot(d, dv)]
    download = os.path.join(folder, "job.txt")
    with open(download, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    control = os.path.join(folder, "control.csv")
    with open(control, "w") as f:
        f.write("name,easting,northing,height\n")
        for name in control_names:
            f.write("%s,%.4f,%.4f,%.4f\n" % ((name,) + truth[name]))
    return download, control


def run(command):
    """Wall time (s) and peak resident memory (MiB) of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: " + " ".join(command))
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    tool = sys.argv[1]
    points = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    stations = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    pairs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    kind = sys.argv[5] if len(sys.argv) > 5 else "traverse"
    with tempfile.TemporaryDirectory() as folder:
        download, control = write_job(folder, points, stations, kind)
        out = os.path.join(folder, "out.csv")
        base = [tool, "--quiet", "--force", "--format", "csv", "-o", out, "--control", control, download]
        adjust = base[:1] + ["--adjust", "--residuals", os.path.join(folder, "res.csv")] + base[1:]
        plain_runs, adjust_runs = [], []
        for pair in range(pairs):
            order = [(plain_runs, base), (adjust_runs, adjust)]
            if pair % 2:
                order.reverse()
            for runs, command in order:
                runs.append(run(command))
        time_ratio = statistics.median(a[0] / p[0] for a, p in zip(adjust_runs, plain_runs))
        memory_ratio = statistics.median(a[1] / p[1] for a, p in zip(adjust_runs, plain_runs))
        size = os.path.getsize(download) / 1e6
    print("%s: %d points over %d stations (%.1f MB), %d pairs" % (kind, points, stations, size, pairs))
    print("without --adjust: %.2f s, %.1f MiB peak" % (statistics.median(r[0] for r in plain_runs),
                                                      statistics.median(r[1] for r in plain_runs)))
    print("with --adjust --residuals: %.2f s, %.1f MiB peak" % (
        statistics.median(r[0] for r in adjust_runs), statistics.median(r[1] for r in adjust_runs)))
    print("ratio time %.2f, memory %.2f" % (time_ratio, memory_ratio))


if __name__ == "__main__":
    main()
