#!/usr/bin/env python3
"""--adjust against the same run without it: time and peak memory.

Writes a job of POINTS point blocks over STATIONS stations with a traverse
through them (each station sights the one before and the one after, the
rest are side shots; control at both ends), then runs
`r326-import --format csv -o FILE` on it with and without --adjust in
back-to-back pairs and prints the median time and the peak resident memory
of each, and their ratios (median of the per-pair ratios).

usage: adjust_bench.py R326_IMPORT [POINTS [STATIONS [PAIRS]]]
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


def write_job(folder, points, stations):
    """The download and its control file; returns their paths."""
    per_station = max(points // stations, 3)
    truth = {}
    names = ["T%04d" % i for i in range(stations)]
    for i, name in enumerate(names):
        truth[name] = (1000.0 + LEG * i, 5000.0 + 40.0 * math.sin(i * 0.7), 100.0 + math.sin(i * 0.3))
    truth["BS"] = (1000.0 - LEG, 5000.0, 100.0)
    truth["FS"] = (1000.0 + LEG * stations, 5000.0, 100.0)
    lines = ["JOB:ADJUST-BENCH"]
    for i, name in enumerate(names):
        station = truth[name]
        orientation = (37.0 * i) % 400.0
        targets = [names[i - 1] if i > 0 else "BS", names[i + 1] if i + 1 < stations else "FS"]
        lines += ["STA:", "    " + name, "STC:TP", "INH:1.500"]
        shots = [(t, truth[t]) for t in targets]
        for k in range(per_station - 2):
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
        for name in ("BS", names[0], names[-1], "FS"):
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
    with tempfile.TemporaryDirectory() as folder:
        download, control = write_job(folder, points, stations)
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
    print("%d points over %d stations (%.1f MB), %d pairs" % (points, stations, size, pairs))
    print("without --adjust: %.2f s, %.1f MiB peak" % (statistics.median(r[0] for r in plain_runs),
                                                      statistics.median(r[1] for r in plain_runs)))
    print("with --adjust --residuals: %.2f s, %.1f MiB peak" % (
        statistics.median(r[0] for r in adjust_runs), statistics.median(r[1] for r in adjust_runs)))
    print("ratio time %.2f, memory %.2f" % (time_ratio, memory_ratio))


if __name__ == "__main__":
    main()
