#!/usr/bin/env python3
"""The geometry unit against the mathematics calls it makes, in pairs.

usage: geometry_pairs.py GEOMETRY_BENCH OUT.jsonl [--pairs N] [--min-time S]

Each pair runs the function's benchmark and its baseline's as two
processes right after each other (the function first in even pairs), each
for --min-time seconds; a figure's times are the seconds per call that
Google Benchmark measured. Writes the figures as JSON lines.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairs  # noqa: E402

# Each function's benchmark and the baseline it is held against (None: it
# makes no mathematics call, and its figure is for reading).
FAMILIES = [("BM_ReduceSlope", "BM_Libm_SinCos"),
            ("BM_BearingDistGon", "BM_Libm_Atan2Sqrt"),
            ("BM_SeriesStdDev", "BM_Libm_SeriesSqrt"),
            ("BM_GonFunctions", "BM_Bare_Difference"),
            ("BM_ClosestPointsOfLines", None)]


def per_call(program, name, min_time):
    """Seconds per call of one benchmark, run alone."""
    _, printed = pairs.run_process([program, f"--benchmark_filter=^{name}$",
                                    f"--benchmark_min_time={min_time}",
                                    "--benchmark_format=json"], check_output=True)
    runs = json.loads(printed)["benchmarks"]
    if len(runs) != 1:
        raise RuntimeError(f"{program}: {name} gave {len(runs)} results")
    return 1.0 / runs[0]["items_per_second"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("out")
    parser.add_argument("--pairs", type=int, default=11)
    parser.add_argument("--min-time", type=float, default=0.1)
    options = parser.parse_args()

    figures = []
    for name, baseline in FAMILIES:
        subject = lambda n=name: per_call(options.program, n, options.min_time)  # noqa: E731
        if baseline is None:
            times = [subject() for _ in range(options.pairs)]
            figures.append(pairs.figure(name, 0, times, None))
            continue
        base = lambda b=baseline: per_call(options.program, b, options.min_time)  # noqa: E731
        subject_seconds, baseline_seconds = pairs.time_pairs(subject, base, options.pairs)
        figures.append(pairs.figure(name, 0, subject_seconds, baseline_seconds,
                                    baseline_name=baseline))
    pairs.write_figures(options.out, figures)


if __name__ == "__main__":
    main()
