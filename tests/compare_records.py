#!/usr/bin/env python3
"""Compares the JSON Lines records of a run with the expected ones.

usage: compare_records.py EXPECTED.jsonl ACTUAL.jsonl

Texts and the numbers read from the download must be identical. The two
computed distances (HorizDist = SlopeDist * sin z, VertDist = SlopeDist *
cos z) may differ by 2 units in the last place of the larger of the value
and the slope distance: C libraries differ in the last place of sin and cos,
and the Windows one loses relative accuracy near multiples of pi/2.
"""
import json
import math
import sys

COMPUTED = ("HorizDist", "VertDist")
ULPS = 2


def same_number(a, b):
    if a is None or b is None:
        return a is b
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


def main(expected_path, actual_path):
    with open(expected_path, encoding="utf-8") as f:
        expected = [json.loads(line) for line in f]
    with open(actual_path, encoding="utf-8") as f:
        actual = [json.loads(line) for line in f]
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
                scale = max(abs(value), abs(want["SlopeDist"] or 0.0))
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
