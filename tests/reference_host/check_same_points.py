#!/usr/bin/env python3
"""Runs the reference host and compares its CSV records with expected ones.

usage: check_same_points.py EXPECTED.csv TOLERANCE_M HOST ARGS...

Every column must be the same text, but for the point coordinates
(Easting, Northing, Height), which may differ by TOLERANCE_M metres: a
station file written to 0.1 mm and 0.01 mgon, read back, places the points
within a few hundredths of a millimetre of where the exact coordinates put
them.
"""
import csv
import io
import subprocess
import sys

COORDINATES = ("Easting", "Northing", "Height")


def main():
    expected_path, tolerance, host = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    run = subprocess.run(host, capture_output=True, check=False)
    if run.returncode != 0:
        sys.exit("exit %d: %s" % (run.returncode, run.stderr.decode("utf-8", "replace")))
    actual = list(csv.DictReader(io.StringIO(run.stdout.decode("utf-8"))))
    with open(expected_path, newline="", encoding="utf-8") as f:
        expected = list(csv.DictReader(f))
    if len(actual) != len(expected):
        sys.exit("%d records, expected %d" % (len(actual), len(expected)))
    for n, (a, e) in enumerate(zip(actual, expected), start=2):
        if a.keys() != e.keys():
            sys.exit("the columns differ: %s" % list(a.keys()))
        for column, value in e.items():
            if column in COORDINATES:
                if abs(float(a[column]) - float(value)) > tolerance:
                    sys.exit("line %d: %s %s, expected %s" % (n, column, a[column], value))
            elif a[column] != value:
                sys.exit("line %d: %s '%s', expected '%s'" % (n, column, a[column], value))
    print("same points for %d records" % len(actual))


if __name__ == "__main__":
    main()
