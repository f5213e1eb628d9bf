#!/usr/bin/env python3
"""Compares the JSON Lines records of a run with the expected ones.

usage: compare_records.py EXPECTED ACTUAL

EXPECTED is JSON Lines (.jsonl) or CSV (.csv: records, or a station report);
ACTUAL is in the same format.

Texts and the numbers read from the download must be identical. The two
computed distances (HorizDist = SlopeDist * sin z, VertDist = SlopeDist *
cos z) may differ by 2 units in the last place of the larger of the value
and the slope distance: C libraries differ in the last place of sin and cos,
and the Windows one loses relative accuracy near multiples of pi/2. The
point coordinates (Easting, Northing, Height), which rest on them and on
the station's sin and cos, are held to the same measure.
"""
import csv
import json
import math
import sys

COMPUTED = ("HorizDist", "VertDist", "Easting", "Northing", "Height")
ULPS = 2


def same_number(a, b):
    if a is None or b is None:
        return a is b
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


TEXTS = ("StaName", "StaCode", "PtName", "PtCode", "Text3", "Text100", "Text16", "PtCodeLong", "Code")


def cell(key, value):
    """A CSV cell: text in the text columns and wherever it is no number
    (the station report's Source, Checks), else the number, None when empty."""
    if key in TEXTS:
        return value
    if not value:
        return None
    try:
        return float(value)
    except ValueError:
        return value


def read_records(path, as_csv):
    with open(path, encoding="utf-8", newline="") as f:
        if not as_csv:
            return [json.loads(line) for line in f]
        return [{key: cell(key, value) for key, value in row.items()} for row in csv.DictReader(f)]


def main(expected_path, actual_path):
    as_csv = expected_path.endswith(".csv")
    expected = read_records(expected_path, as_csv)
    actual = read_records(actual_path, as_csv)
    problems = []
    if len(expected) != len(actual):
        problems.append(f"{len(actual)} records, expected {len(expected)}")
    for n, (want, got) in enumerate(zip(expected, actual), start=1):
        if list(want) != list(got):
            problems.append(f"record {n}: fields {list(got)}")
            continue
        for field, value in want.items():
            other = got[field]
            if field in COMPUTED and value is not None and other is not None:
                scale = max(abs(value), abs(want.get("SlopeDist") or 0.0))
                if abs(other - value) > ULPS * math.ulp(scale):
                    problems.append(f"record {n}: {field} {other!r}, expected {value!r}")
            elif isinstance(value, str) or value is None:
                if other != value:
                    problems.append(f"record {n}: {field} {other!r}, expected {value!r}")
            elif not same_number(value, other):
                problems.append(f"record {n}: {field} {other!r}, expected {value!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
