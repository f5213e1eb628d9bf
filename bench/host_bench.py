#!/usr/bin/env python3
"""The reference host as a whole process: its peak memory from 1,000 to
5,000,000 points, and its time against a process that only imports.

usage: host_bench.py BIN_DIR WORK_DIR [PAIRS]

BIN_DIR holds r326-import, import_only and generate_download (the release
build); WORK_DIR takes the generated downloads. Peak resident memory comes
from /usr/bin/time (its %M, the maximum resident set size): every format,
CR LF and LF line ends, from a file and from a pipe. The time ratio is the
median of per-pair ratios over PAIRS pairs (default 15) of back-to-back
runs at 100,000 points, CSV with the coordinates of every station, shown
with its min and max; the order within a pair alternates.
"""
import os
import statistics
import subprocess
import sys
import time

SIZES = [1000, 10000, 100000, 1000000, 5000000]
FORMATS = ["table", "csv", "jsonl"]
LINE_ENDS = ["crlf", "lf"]
POINTS_PER_STATION = 100  # as generate_download writes them
RATIO_POINTS = 100000


def download(bin_dir, work_dir, points, line_end):
    path = os.path.join(work_dir, f"download_{points}_{line_end}.txt")
    if not os.path.exists(path):
        args = [os.path.join(bin_dir, "generate_download"), str(points)]
        if line_end == "lf":
            args.append("lf")
        with open(path + ".part", "wb") as out:
            subprocess.run(args, stdout=out, check=True)
        os.replace(path + ".part", path)
    return path


def peak_kb(command, stdin=None):
    """Runs command under /usr/bin/time; returns its maximum resident set size in kB."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdin=stdin,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    lines = result.stderr.decode().strip().splitlines()
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n" + "\n".join(lines))
    return int(lines[-1])


def host_peak(bin_dir, path, points, line_end, fmt, pipe):
    host = [os.path.join(bin_dir, "r326-import"), "--quiet", "--format", fmt]
    if not pipe:
        return peak_kb(host + [path])
    generator = [os.path.join(bin_dir, "generate_download"), str(points)]
    if line_end == "lf":
        generator.append("lf")
    producer = subprocess.Popen(generator, stdout=subprocess.PIPE)
    try:
        return peak_kb(host + ["-"], stdin=producer.stdout)
    finally:
        producer.stdout.close()
        producer.wait()


def stations_file(work_dir, points):
    path = os.path.join(work_dir, "stations.csv")
    with open(path, "w") as out:
        out.write("name,easting,northing,height,orientation\n")
        for i in range((points + POINTS_PER_STATION - 1) // POINTS_PER_STATION):
            out.write(f"ST{i:04d},{500000 + i * 10.5},{5500000 + i * 7.25},{100 + i % 9},{i % 400}\n")
    return path


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main(bin_dir, work_dir, pairs):
    os.makedirs(work_dir, exist_ok=True)
    print("peak resident memory of r326-import (MB, /usr/bin/time %M)")
    print(f"{'points':>9}  {'csv, CR LF file':>15}  {'largest of all 12':>17}  {'import alone':>12}")
    for points in SIZES:
        figures = []
        for line_end in LINE_ENDS:
            path = download(bin_dir, work_dir, points, line_end)
            for fmt in FORMATS:
                for pipe in (False, True):
                    kb = host_peak(bin_dir, path, points, line_end, fmt, pipe)
                    figures.append(((fmt, line_end, pipe), kb))
        csv_file = dict(figures)[("csv", "crlf", False)]
        largest = max(kb for _, kb in figures)
        alone = peak_kb([os.path.join(bin_dir, "import_only"), download(bin_dir, work_dir, points, "crlf")])
        print(f"{points:>9}  {csv_file / 1024:15.1f}  {largest / 1024:17.1f}  {alone / 1024:12.1f}")

    path = download(bin_dir, work_dir, RATIO_POINTS, "crlf")
    stations = stations_file(work_dir, RATIO_POINTS)
    output = os.path.join(work_dir, "out.csv")
    host = [os.path.join(bin_dir, "r326-import"), "--quiet", "--format", "csv", "--stations", stations,
            "--force", "-o", output, path]
    alone = [os.path.join(bin_dir, "import_only"), path]
    seconds(host)
    seconds(alone)
    ratios, host_times, alone_times = [], [], []
    for pair in range(pairs):
        if pair % 2 == 0:
            h, a = seconds(host), seconds(alone)
        else:
            a, h = seconds(alone), seconds(host)
        host_times.append(h)
        alone_times.append(a)
        ratios.append(h / a)
    print()
    print(f"r326-import --format csv with station coordinates against a process that only imports, "
          f"{RATIO_POINTS} points, {pairs} pairs:")
    print(f"  ratio median {statistics.median(ratios):.2f} (min {min(ratios):.2f}, max {max(ratios):.2f}); "
          f"medians {statistics.median(host_times) * 1e3:.0f} ms and "
          f"{statistics.median(alone_times) * 1e3:.0f} ms (target: at most 2)")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 15)
