#!/usr/bin/env python3
"""The plot and the report of a large job as whole processes: time and peak
memory of `r326-import --format csv --stations FILE -o OUT` with --plot,
--report and both, against the same run without them.

usage: plan_bench.py BIN_DIR WORK_DIR [RUNS [POINTS...]]

BIN_DIR holds r326-import and bench_download (the release build); WORK_DIR
takes the generated downloads, station files and outputs. For each size
(default 1,000,000 points) every variant runs RUNS times (default 5), the
four variants one after the other in each round; the figures are the
medians of the wall-clock time and of the peak resident set size
(/usr/bin/time's %e and %M), and the time ratio is the median of the
per-round ratios against the CSV run of the same round.
"""
import os
import statistics
import subprocess
import sys

VARIANTS = ["csv", "plot", "report", "both"]


def generate(bin_dir, work_dir, points):
    download = os.path.join(work_dir, f"plan_{points}.txt")
    stations = os.path.join(work_dir, f"plan_{points}_stations.csv")
    if not (os.path.exists(download) and os.path.exists(stations)):
        subprocess.run([os.path.join(bin_dir, "bench_download"), str(points), download, stations],
                       check=True)
    return download, stations


def measure(command):
    """Runs command under /usr/bin/time; returns (seconds, peak kB)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    lines = result.stderr.decode().strip().splitlines()
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n" + "\n".join(lines))
    seconds, peak = lines[-1].split()
    return float(seconds), int(peak)


def command(bin_dir, work_dir, points, download, stations, variant):
    out = os.path.join(work_dir, f"plan_{points}")
    host = [os.path.join(bin_dir, "r326-import"), "--quiet", "--format", "csv", "--stations",
            stations, "--force", "-o", out + ".csv"]
    if variant in ("plot", "both"):
        host += ["--plot", out + ".svg"]
    if variant in ("report", "both"):
        host += ["--report", out + ".html"]
    return host + [download]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bin_dir, work_dir = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sizes = [int(n) for n in sys.argv[4:]] or [1000000]
    os.makedirs(work_dir, exist_ok=True)
    for points in sizes:
        download, stations = generate(bin_dir, work_dir, points)
        times = {v: [] for v in VARIANTS}
        peaks = {v: [] for v in VARIANTS}
        for _ in range(runs):
            for variant in VARIANTS:
                seconds, peak = measure(command(bin_dir, work_dir, points, download, stations, variant))
                times[variant].append(seconds)
                peaks[variant].append(peak)
        for variant in VARIANTS:
            ratios = [t / c for t, c in zip(times[variant], times["csv"])]
            print(f"{points:>9} {variant:>6}: {statistics.median(times[variant]):6.2f} s "
                  f"(x{statistics.median(ratios):.2f} the CSV run, {min(ratios):.2f}-{max(ratios):.2f}), "
                  f"peak {statistics.median(peaks[variant]) / 1024:6.1f} MB")


if __name__ == "__main__":
    main()
