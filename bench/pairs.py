"""Back-to-back pairs and their ratios, shared by the benchmark scripts.

A figure is a subject and its baseline timed one right after the other in
every pair; its ratio is the median of the per-pair ratios, shown with
their smallest and largest, never the ratio of two medians. A figure is
kept as one JSON object a line:
  {"figure": F, "points": N, "subject": [seconds...], "baseline": [seconds...]}
(a baseline of null: a figure for reading, with no baseline).
"""
import json
import statistics
import subprocess
import time


def run_process(command, check_output=False):
    """Runs `command`; its wall-clock seconds, and its stdout when asked.
    A failing command raises with its stderr."""
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE if check_output else subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} exited with {done.returncode}: {done.stderr.strip()}")
    return seconds, done.stdout


def time_pairs(subject, baseline, pairs):
    """Times `pairs` pairs of the two callables (each returns its seconds),
    the subject first in even pairs and second in odd ones."""
    subject_seconds, baseline_seconds = [], []
    for pair in range(pairs):
        if pair % 2 == 0:
            subject_seconds.append(subject())
            baseline_seconds.append(baseline())
        else:
            baseline_seconds.append(baseline())
            subject_seconds.append(subject())
    return subject_seconds, baseline_seconds


def figure(name, points, subject_seconds, baseline_seconds, **extra):
    entry = {"figure": name, "points": points, "subject": subject_seconds,
             "baseline": baseline_seconds}
    entry.update(extra)
    return entry


def write_figures(path, figures):
    with open(path, "w") as f:
        for entry in figures:
            f.write(json.dumps(entry) + "\n")


def read_figures(path):
    """The figures of a JSON-lines file, by (figure, points)."""
    out = {}
    with open(path) as f:
        for line in f:
            if line.strip():
                entry = json.loads(line)
                out[(entry["figure"], entry["points"])] = entry
    return out


class Ratio:
    """The per-pair ratios subject / baseline of a figure."""

    def __init__(self, subject_seconds, baseline_seconds):
        if len(subject_seconds) != len(baseline_seconds) or not subject_seconds:
            raise ValueError("a figure needs as many subject as baseline times, at least one")
        self.values = [s / b for s, b in zip(subject_seconds, baseline_seconds)]
        self.median = statistics.median(self.values)
        self.low = min(self.values)
        self.high = max(self.values)
        self.pairs = len(self.values)

    def text(self, digits=2):
        return (f"{self.median:.{digits}f} ({self.low:.{digits}f} to {self.high:.{digits}f}, "
                f"{self.pairs} pairs)")
