#!/usr/bin/env python3
"""The point lists of a job against the records, computed apart.

    check_point_list.py [--emulator CMD] [--report FILE] [--dxf FILE] [--gpkg FILE]
                        HOST CONTROL DOWNLOAD COUNT

Runs HOST on DOWNLOAD with the control file CONTROL three times: the
record CSV, --format points and --format pnezd. From the records alone it
computes each point: a record read in face 2 (zenith above 200 gon)
right after the other face of the same point from the same station is one
determination with it (their mean); a determination more than 10 mm (in
position or height) from the mean of the accepted ones before it is left
out. Then it checks that both lists have COUNT rows, one per point name in
order of first appearance (station names included), control points
exactly at their control coordinates, every other point at the mean of its
accepted determinations (to the 4 decimals written), and the counts of
determinations. With --report it also writes the report to FILE and
checks its counts ("N points, M observations") and its coordinate list:
one row per point, in the same order, at the same coordinates. With
--dxf: COUNT point marks and COUNT name labels, no two labels closer than
a label's height. With --gpkg: COUNT features in the layer points and one
per record in observations.
"""

import argparse
import csv
import io
import math
import re
import sqlite3
import subprocess
import sys

TOLERANCE_MM = 10.0
HALF_UNIT = 0.00005 + 1e-9  # half the last of 4 decimals, and a double's slack


def run(command, args):
    done = subprocess.run(command + args, capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode()


def expected_points(records, control):
    order, dets, open_det = [], {}, {}

    def appear(name):
        if name not in dets:
            order.append(name)
            dets[name] = []

    def close(name):
        det = open_det.pop(name, None)
        if det is None:
            return
        accepted = dets[name]
        if accepted:
            mean = [sum(d[k] for d in accepted) / len(accepted) for k in range(3)]
            offset = math.hypot(det[0] - mean[0], det[1] - mean[1]) * 1000
            if offset > TOLERANCE_MM or abs(det[2] - mean[2]) * 1000 > TOLERANCE_MM:
                return
        accepted.append(det)

    for row in records:
        appear(row["StaName"])
        name = row["PtName"]
        appear(name)
        point = [float(row[k]) for k in ("Easting", "Northing", "Height")]
        face_two = float(row["ZenithAngle"]) > 200
        last = open_det.get(name)
        if last and not last[4] and last[3] == (row["StaName"], not face_two):
            open_det[name] = [(a + b) / 2 for a, b in zip(last[:3], point)] + [last[3], True]
            continue
        close(name)
        open_det[name] = point + [(row["StaName"], face_two), False]
    for name in list(open_det):
        close(name)
    points = []
    for name in order:
        if name in control:
            points.append((name, control[name], len(dets[name])))
        else:
            d = dets[name]
            points.append((name, [sum(x[k] for x in d) / len(d) for k in range(3)], len(d)))
    return points


def report_faults(command, base, path, listed, observations):
    run(command, ["--force", "--format", "csv", "-o", NULL, "--report", path] + base)
    with open(path, encoding="utf-8") as f:
        page = f.read()
    faults = []
    counts = f"{len(listed)} points, {observations} observations"
    if counts not in page:
        faults.append(f"report: no '{counts}'")
    start = page.find('<table id="coordinates"')
    if start < 0:
        return faults + ["report: no coordinate list"]
    table = page[start:page.index("</table>", start)]
    rows = re.findall(r"<tr><td>(.*?)</td><td>(.*?)</td><td[^>]*>(.*?)</td><td[^>]*>(.*?)</td>"
                      r"<td[^>]*>(.*?)</td>", table)
    want = [(r["Name"], r["Code"], r["Easting"], r["Northing"], r["Height"]) for r in listed]
    if rows != want:
        faults.append(f"report: coordinate list {rows}, points {want}")
    return faults


def dxf_entities(text):
    """(kind, layer, x, y, text) of each POINT and TEXT entity of an R12 DXF."""
    lines = text.splitlines()
    pairs = [(int(lines[i]), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
    entities, current = [], None
    for code, value in pairs:
        if code == 0:
            if current:
                entities.append(current)
            current = {"kind": value} if value in ("POINT", "TEXT") else None
        elif current is not None:
            current[code] = value
    return entities


def dxf_faults(command, base, path, count):
    run(command, ["--force", "-o", path] + base)
    with open(path, encoding="cp1252") as f:
        entities = dxf_entities(f.read())
    marks = [e for e in entities if e["kind"] == "POINT" and e[8] != "STATIONS"]
    labels = [e for e in entities if e["kind"] == "TEXT" and e[8] in ("PT-NAME", "STA-NAME")]
    faults = []
    if len(marks) != count or len(labels) != count:
        faults.append(f"dxf: {len(marks)} point marks and {len(labels)} name labels, expected {count}")
    texts = [e for e in entities if e["kind"] == "TEXT"]
    for i, a in enumerate(texts):
        for b in texts[i + 1:]:
            apart = math.hypot(float(a[10]) - float(b[10]), float(a[20]) - float(b[20]))
            if apart < float(a[40]):
                faults.append(f"dxf: labels '{a[1]}' and '{b[1]}' on top of each other")
    return faults


NULL = "/dev/null"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", default="")
    parser.add_argument("--report", default="")
    parser.add_argument("--dxf", default="")
    parser.add_argument("--gpkg", default="")
    parser.add_argument("host")
    parser.add_argument("control")
    parser.add_argument("download")
    parser.add_argument("count", type=int)
    args = parser.parse_args()
    global NULL
    NULL = "NUL" if args.emulator else NULL  # the Windows build under an emulator
    command = args.emulator.split(";") if args.emulator else []
    command.append(args.host)
    base = ["--quiet", "--control", args.control, args.download]
    records = list(csv.DictReader(io.StringIO(run(command, ["--format", "csv"] + base))))
    with open(args.control, newline="", encoding="utf-8") as f:
        control = {r["name"]: [float(r[k]) for k in ("easting", "northing", "height")]
                   for r in csv.DictReader(f)}
    expected = expected_points(records, control)
    listed = list(csv.DictReader(io.StringIO(run(command, ["--format", "points"] + base))))
    pnezd = list(csv.reader(io.StringIO(run(command, ["--format", "pnezd"] + base))))
    faults = []
    if not len(expected) == len(listed) == len(pnezd) == args.count:
        faults.append(f"rows: expected {len(expected)}, points {len(listed)}, pnezd {len(pnezd)}, "
                      f"wanted {args.count}")
    for (name, enh, count), row, p in zip(expected, listed, pnezd):
        got = [float(row[k]) for k in ("Easting", "Northing", "Height")]
        got_pnezd = [float(p[2]), float(p[1]), float(p[3])]
        if row["Name"] != name or p[0] != name:
            faults.append(f"{name}: listed as {row['Name']} and {p[0]}")
        if int(row["Determinations"]) != count:
            faults.append(f"{name}: {row['Determinations']} determinations, expected {count}")
        for label, values in (("points", got), ("pnezd", got_pnezd)):
            if name in control and values != enh:
                faults.append(f"{name}: {label} {values}, control {enh}")
            if any(abs(a - b) > HALF_UNIT for a, b in zip(values, enh)):
                faults.append(f"{name}: {label} {values}, expected {enh}")
    if args.report:
        faults += report_faults(command, base, args.report, listed, len(records))
    if args.dxf:
        faults += dxf_faults(command, base, args.dxf, args.count)
    if args.gpkg:
        run(command, ["--force", "-o", args.gpkg] + base)
        with sqlite3.connect(args.gpkg) as db:
            for layer, want in (("points", args.count), ("observations", len(records))):
                got = db.execute(f"SELECT count(*) FROM {layer}").fetchone()[0]
                if got != want:
                    faults.append(f"gpkg: {got} features in {layer}, expected {want}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
