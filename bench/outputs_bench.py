#!/usr/bin/env python3
"""The reference host's outputs as whole processes: the GeoPackage, the plan
view and the report against the CSV run of the same download, and the peak
memory of every output at two sizes.

usage: outputs_bench.py BIN DIR [--pairs N] [--small N] [--large N] [--huge N]
       outputs_bench.py BIN DIR --reused [--large N] [--huge N] [--only OUTPUT ...]

BIN holds the built programs (r326-import, bench_download); DIR takes the
generated downloads and the outputs. Every run is `r326-import --quiet
--stations FILE` with coordinates for every station (bench_download writes
them), so every point has coordinates and reaches every output. Printed:
- GeoPackage / CSV in wall time at --small points (default 100,000), the
  median of per-pair ratios with their smallest and largest;
- CSV with the plan view (SVG) / CSV alone and CSV with the report (HTML) /
  CSV alone at --large points (default 1,000,000), the same way, with the
  peak resident memory of each;
- the peak resident memory (/usr/bin/time %M) of every output at --large
  and --huge points (default 5,000,000) and their ratio.
With --reused, only the peak memory of every output at --large and --huge
points, with the station file and without it, on a job that reuses names:
its setups cycle through 1,000 station names and its points through 100
names (`bench_download --reuse`), the station file giving the 1,000;
--only measures the outputs named (e.g. csv plot report) and no others.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairs  # noqa: E402

# The coordinate system the stations' coordinates are taken in for the
# formats that need one (GeoJSON and KML): ETRS89 / UTM zone 33N.
CRS = "EPSG:25833"
# Every output, by name: the options that write it to a file of that ending.
OUTPUTS = {
    "table": ["--format", "table", "-o", "{out}.txt"],
    "csv": ["--format", "csv", "-o", "{out}.csv"],
    "jsonl": ["--format", "jsonl", "-o", "{out}.jsonl"],
    "gpkg": ["--format", "gpkg", "-o", "{out}.gpkg"],
    "geojson": ["--format", "geojson", "--crs", CRS, "-o", "{out}.geojson"],
    "kml": ["--format", "kml", "--crs", CRS, "-o", "{out}.kml"],
    "points": ["--format", "points", "-o", "{out}.points.csv"],
    "dxf": ["--format", "dxf", "-o", "{out}.dxf"],
    # The side outputs beside the CSV records: what they add to a CSV run.
    "plot": ["--format", "csv", "-o", "{out}.csv", "--plot", "{out}.svg"],
    "report": ["--format", "csv", "-o", "{out}.csv", "--report", "{out}.html"],
    "station report": ["--format", "csv", "-o", "{out}.csv", "--station-report", "{out}.stations.csv"],
}


# The outputs the host writes only with coordinates (a station file).
NEED_COORDINATES = {"points"}
# The job that reuses names: station names its setups cycle through, and
# point names its points cycle through (100 points to a setup).
REUSED_STATIONS = 1000
REUSED_POINTS = 100


def generate(bin_dir, folder, points, reused=False):
    name = f"reused_{points}" if reused else f"outputs_{points}"
    download = os.path.join(folder, f"{name}.txt")
    stations = os.path.join(folder, f"{name}_stations.csv")
    if not os.path.exists(download) or not os.path.exists(stations):
        reuse = ["--reuse", str(REUSED_STATIONS), str(REUSED_POINTS)] if reused else []
        pairs.run_process([os.path.join(bin_dir, "bench_download")] + reuse +
                          [str(points), download, stations])
    return download, stations


def command(bin_dir, folder, download, stations, output):
    """The host's command writing `output`; without a station file when
    `stations` is None."""
    out = os.path.join(folder, f"out_{output.replace(' ', '_')}")
    args = [a.replace("{out}", out) for a in OUTPUTS[output]]
    located = ["--stations", stations] if stations else []
    return [os.path.join(bin_dir, "r326-import"), "--quiet", "--force"] + located + \
        args + [download]


def seconds(cmd):
    return pairs.run_process(cmd)[0]


def peak_mb(cmd):
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} exited with {done.returncode}: {done.stderr.strip()}")
    return int(done.stderr.strip().splitlines()[-1]) / 1024


def ratio(bin_dir, folder, download, stations, subject, baseline, count):
    s = command(bin_dir, folder, download, stations, subject)
    b = command(bin_dir, folder, download, stations, baseline)
    seconds(s)
    seconds(b)
    subject_seconds, baseline_seconds = pairs.time_pairs(lambda: seconds(s), lambda: seconds(b), count)
    r = pairs.Ratio(subject_seconds, baseline_seconds)
    return (f"{r.text()}; medians {statistics.median(subject_seconds):.2f} s and "
            f"{statistics.median(baseline_seconds):.2f} s")


def print_peaks(bin_dir, folder, large, huge, outputs=OUTPUTS):
    """The peak memory of each output at both sizes and their ratio."""
    for output in outputs:
        if large[1] is None and output in NEED_COORDINATES:
            continue
        at_large = peak_mb(command(bin_dir, folder, *large, output))
        at_huge = peak_mb(command(bin_dir, folder, *huge, output))
        print(f"  {output:<15} {at_large:8.1f} {at_huge:8.1f} {at_huge / at_large:6.2f}", flush=True)


def reused(args):
    """The peaks of every output on the job that reuses names."""
    large = generate(args.bin, args.dir, args.large, reused=True)
    huge = generate(args.bin, args.dir, args.huge, reused=True)
    for located in (True, False):
        with_file = "with" if located else "without"
        print(f"reused names ({REUSED_STATIONS} stations, {REUSED_POINTS} point names), "
              f"{with_file} the station file; peak resident memory, MB: {args.large} points, "
              f"{args.huge} points, ratio (goal: at most 1.1)", flush=True)
        print_peaks(args.bin, args.dir, (large[0], large[1] if located else None),
                    (huge[0], huge[1] if located else None), args.only or OUTPUTS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin")
    parser.add_argument("dir")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--small", type=int, default=100000)
    parser.add_argument("--large", type=int, default=1000000)
    parser.add_argument("--huge", type=int, default=5000000)
    parser.add_argument("--reused", action="store_true")
    parser.add_argument("--only", nargs="+", choices=list(OUTPUTS), metavar="OUTPUT")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    if args.reused:
        reused(args)
        return

    small = generate(args.bin, args.dir, args.small)
    print(f"GeoPackage / CSV, {args.small} points: "
          f"{ratio(args.bin, args.dir, *small, 'gpkg', 'csv', args.pairs)} (goal: at most 4)")

    large = generate(args.bin, args.dir, args.large)
    for output in ("plot", "report"):
        print(f"{output} / CSV, {args.large} points: "
              f"{ratio(args.bin, args.dir, *large, output, 'csv', args.pairs)}; peak "
              f"{peak_mb(command(args.bin, args.dir, *large, output)):.1f} MB (goal: at most 2, 100 MB)")

    huge = generate(args.bin, args.dir, args.huge)
    print(f"peak resident memory, MB: {args.large} points, {args.huge} points, ratio (goal: at most 1.1)")
    print_peaks(args.bin, args.dir, large, huge)


if __name__ == "__main__":
    main()
