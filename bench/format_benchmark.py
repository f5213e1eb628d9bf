#!/usr/bin/env python3
"""Whole processes in back-to-back pairs: the reference host writing a
GeoPackage against the same run writing CSV, over the generated download
of --points point blocks (default 100,000) with coordinates for every
station. Prints the median per-pair ratio GPKG / CSV with its spread and
the median seconds of each, and writes the figures as JSON lines.

With --earlier BIN2 it also times, in pairs, the GeoPackage of the host
in BIN against that of the host in BIN2 (an earlier build), and the CSV of
BIN2 against its GeoPackage, so that a change is measured in one run.

usage: format_benchmark.py BIN DIR OUT.jsonl [--pairs N] [--points N]
                           [--earlier BIN2]
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairs  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("dir")
    parser.add_argument("out")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--points", type=int, default=100000)
    parser.add_argument("--earlier")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    download = os.path.join(args.dir, f"formats_{args.points}.txt")
    stations = os.path.join(args.dir, f"formats_{args.points}_stations.csv")
    pairs.run_process([os.path.join(args.bin, "bench_download"), str(args.points), download, stations])
    def run(bin_dir, extension):
        host = os.path.join(bin_dir, "r326-import")
        output = os.path.join(args.dir, f"formats_{args.points}_{len(bin_dir)}.{extension}")
        # --format as well: an earlier host may not take it from the name.
        return lambda: pairs.run_process([host, "--quiet", "--force", "--format", extension,
                                          "--stations", stations, "-o", output, download])[0]

    def measure(name, subject, baseline):
        subject()  # the first GDAL run maps its libraries cold
        baseline()
        subject_seconds, baseline_seconds = pairs.time_pairs(subject, baseline, args.pairs)
        ratios = sorted(s / b for s, b in zip(subject_seconds, baseline_seconds))
        print(f"{name}, {args.points} points, {args.pairs} pairs: {statistics.median(ratios):.2f} "
              f"({ratios[0]:.2f}-{ratios[-1]:.2f}); {statistics.median(subject_seconds):.3f} s "
              f"against {statistics.median(baseline_seconds):.3f} s")
        return pairs.figure(name, args.points, subject_seconds, baseline_seconds)

    figures = [measure("gpkg process / csv process", run(args.bin, "gpkg"), run(args.bin, "csv"))]
    if args.earlier:
        figures.append(measure("earlier gpkg process / earlier csv process",
                               run(args.earlier, "gpkg"), run(args.earlier, "csv")))
        figures.append(measure("gpkg process / earlier gpkg process",
                               run(args.bin, "gpkg"), run(args.earlier, "gpkg")))
    pairs.write_figures(args.out, figures)


if __name__ == "__main__":
    main()
