#!/usr/bin/env python3
"""Runs the reference host on one download and on the same download cut
into two, and checks that the two-file job gives the same results.

usage: check_split_job.py SCRATCH HOST ONE.txt STATION [ARGS...]

ONE.txt is cut before the setup on STATION: the first day's download is
everything before it, the second day's a header of its own and the rest,
as a job measured over two days is downloaded. Both jobs run with ARGS
(the control, the survey's options) into every output that carries
coordinates: the records as CSV, the point list, the station report, and
with --adjust the residuals. Each must be the same bytes, but for the
residuals' Download column and its Line; JSON Lines must be the same but
for its last field, Source, which names the right download for every
record. Every warning of the one-file run must come back naming the right
download and line: a line of the second day is the one-file line less the
first day's lines plus the second day's header.
"""
import csv
import io
import json
import os
import re
import subprocess
import sys

SECOND_DAY_HEADER = [b"JOB:SECOND-DAY", b"DAT:03-06-2026"]
WARNING = re.compile(r"^(.*?):(\d+): warning: (.*)$")


def run(host, args, expect_exit=0):
    done = subprocess.run(host + args, capture_output=True, check=False)
    if done.returncode != expect_exit:
        sys.exit("exit %d from %s:\n%s" % (done.returncode, args, done.stderr.decode("utf-8", "replace")))
    return done.stdout, done.stderr.decode("utf-8")


def split(one_path, station, scratch):
    with open(one_path, "rb") as f:
        lines = f.read().split(b"\r\n")
    if lines[-1] == b"":
        lines.pop()
    cut = next(i for i in range(len(lines) - 1)
               if lines[i] == b"STA:" and lines[i + 1].strip() == station.encode())
    days = []
    for name, part in (("day1", lines[:cut]), ("day2", SECOND_DAY_HEADER + lines[cut:])):
        path = os.path.join(scratch, "%s-%s.txt" % (name, station))
        with open(path, "wb") as out:
            out.write(b"".join(line + b"\r\n" for line in part))
        days.append(path)
    return days, cut, len(SECOND_DAY_HEADER)


def outputs(host, args, downloads, scratch, tag):
    """Every output of one run, by name; and its stderr."""
    files = {
        "csv": os.path.join(scratch, tag + ".csv"),
        "points": os.path.join(scratch, tag + ".points.csv"),
        "station-report": os.path.join(scratch, tag + ".stations.csv"),
    }
    adjusted = "--adjust" in args
    if adjusted:
        files["residuals"] = os.path.join(scratch, tag + ".residuals.csv")
    side = ["--station-report", files["station-report"]]
    if adjusted:
        side += ["--residuals", files["residuals"]]
    _, errors = run(host, args + ["--force", "-o", files["csv"]] + side + downloads)
    run(host, args + ["-q", "--force", "--format", "points", "-o", files["points"]] + downloads)
    jsonl, _ = run(host, args + ["-q", "--format", "jsonl"] + downloads)
    result = {}
    for name, path in files.items():
        with open(path, "rb") as f:
            result[name] = f.read()
    result["jsonl"] = jsonl
    return result, errors


def residual_rows(text, day2, split_at, header):
    """The residuals' rows with the one-file run's lines."""
    rows = list(csv.reader(io.StringIO(text.decode("utf-8"), newline="")))
    if rows[0][0] != "Download":
        return rows
    back = [rows[0][1:]]
    for row in rows[1:]:
        line = int(row[1])
        if row[0] == day2:
            line = line - header + split_at
        back.append([str(line)] + row[2:])
    return back


def warnings(errors):
    return [m.groups() for m in map(WARNING.match, errors.splitlines()) if m]


def main():
    scratch, host, one, station = sys.argv[1], [sys.argv[2]], sys.argv[3], sys.argv[4]
    args = sys.argv[5:]
    os.makedirs(scratch, exist_ok=True)
    (day1, day2), split_at, header = split(one, station, scratch)
    single, single_errors = outputs(host, args, [one], scratch, "one-" + station)
    double, double_errors = outputs(host, args, [day1, day2], scratch, "two-" + station)

    for name in ("csv", "points", "station-report"):
        if single[name] != double[name]:
            sys.exit("%s differs between the one-file and the two-file job" % name)
    if "residuals" in single:
        if residual_rows(single["residuals"], day2, split_at, header) != \
                residual_rows(double["residuals"], day2, split_at, header):
            sys.exit("the residuals differ between the one-file and the two-file job")

    one_records = [json.loads(line) for line in single["jsonl"].splitlines()]
    two_records = [json.loads(line) for line in double["jsonl"].splitlines()]
    if "Source" in one_records[0]:
        sys.exit("a job of one download has a Source field")
    day1_records = sum(1 for line in open(day1, "rb") if line.startswith(b"PPT:"))
    for n, (a, b) in enumerate(zip(one_records, two_records)):
        expected = day1 if n < day1_records else day2
        if list(b)[-1] != "Source" or b.pop("Source") != expected:
            sys.exit("record %d: Source is not '%s'" % (n + 1, expected))
        if a != b:
            sys.exit("record %d differs: %s against %s" % (n + 1, a, b))
    if len(one_records) != len(two_records):
        sys.exit("%d records against %d" % (len(two_records), len(one_records)))

    expected = []
    for _, line, text in warnings(single_errors):
        line = int(line)
        where = (day1, line) if line <= split_at else (day2, line - split_at + header)
        expected.append(("%s:%d" % where, text))
    actual = []
    for file, line, text in warnings(double_errors):
        # "line 30 of day2.txt" inside a text names the line of its day:
        # back to the one-file run's.
        text = re.sub(r"line (\d+) of " + re.escape(day2),
                      lambda m: "line %d" % (int(m.group(1)) - header + split_at), text)
        text = text.replace(" of " + day1, "")
        actual.append(("%s:%s" % (file, line), text))
    if not expected:
        sys.exit("the one-file run warns of nothing: no warning to find again")
    if actual != expected:
        sys.exit("warnings differ:\n%s\nexpected:\n%s" % ("\n".join(map(str, actual)),
                                                          "\n".join(map(str, expected))))
    print("same job in one and in two downloads (cut before %s): %d records, %d warnings"
          % (station, len(one_records), len(expected)))


if __name__ == "__main__":
    main()
