#!/usr/bin/env python3
"""Runs the reference host with --format points and checks every point
against its known coordinates.

usage: check_fit_points.py TRUTH.csv TOLERANCE_M HOST ARGS...

TRUTH.csv has the columns name,easting,northing,height: every point of
the job on the grid. Each of them must be in the host's point list
within TOLERANCE_M metres in easting, northing and height, and the list
may hold no other point.
"""
import csv
import io
import subprocess
import sys


def main():
    truth_path, tolerance, host = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    run = subprocess.run(host, capture_output=True, check=False)
    if run.returncode != 0:
        sys.exit("exit %d: %s" % (run.returncode, run.stderr.decode("utf-8", "replace")))
    listed = {row["Name"]: row for row in csv.DictReader(io.StringIO(run.stdout.decode("utf-8")))}
    with open(truth_path, newline="", encoding="utf-8") as f:
        truth = {row["name"]: row for row in csv.DictReader(f)}
    if set(listed) != set(truth):
        sys.exit("points %s, expected %s" % (sorted(listed), sorted(truth)))
    worst = 0.0
    for name, known in truth.items():
        for column in ("easting", "northing", "height"):
            value = listed[name][column.capitalize()]
            if value == "":
                sys.exit("%s has no %s" % (name, column))
            off = abs(float(value) - float(known[column]))
            worst = max(worst, off)
            if off > tolerance:
                sys.exit("%s: %s %s, known %s" % (name, column, value, known[column]))
    print("%d points within %.4f m (worst %.5f m)" % (len(truth), tolerance, worst))


if __name__ == "__main__":
    main()
