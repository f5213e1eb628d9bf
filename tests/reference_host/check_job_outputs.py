#!/usr/bin/env python3
"""Runs the reference host into every output that lists the points and
checks each against the job's known coordinates.

usage: check_job_outputs.py [--ogrinfo OGRINFO] TRUTH.csv TOLERANCE_M SCRATCH HOST ARGS...

TRUTH.csv has the columns name,easting,northing,height: every point of
the job. The PNEZD list, LandXML's CgPoints, the report's coordinate list
and (with --ogrinfo) the GeoPackage's points must each hold every point of
TRUTH once and no other, within TOLERANCE_M metres in easting, northing
and height; the station report's stations too.
"""
import argparse
import csv
import html
import os
import re
import subprocess
import sys


def run(host, args):
    done = subprocess.run(host + ["-q", "--force"] + args, capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit("exit %d from %s:\n%s" %
                 (done.returncode, args, done.stderr.decode("utf-8", "replace")))


def pnezd(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [(row[0], float(row[2]), float(row[1]), float(row[3])) for row in csv.reader(f)]


def landxml(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    points = []
    for match in re.finditer(r'<CgPoint name="([^"]*)"[^>]*>([^<]*)</CgPoint>', text):
        northing, easting, height = map(float, match.group(2).split())
        points.append((match.group(1), easting, northing, height))
    return points


def report(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("Coordinates</h2>"):]
    section = section[:section.index("</table>")]
    points = []
    for row in re.findall(r"<tr>(.*?)</tr>", section, re.S):
        cells = [html.unescape(re.sub("<[^>]*>", "", c))
                 for c in re.findall(r"<td[^>]*>(.*?)</td>", row, re.S)]
        if cells:
            points.append((cells[0],) + tuple(float(c) if c else float("nan") for c in cells[2:5]))
    return points


def geopackage(ogrinfo, path):
    listing = subprocess.run([ogrinfo, "-ro", "-q", path, "points"], capture_output=True,
                             check=True).stdout.decode("utf-8")
    points = []
    for match in re.finditer(r"Name \(String\) = (\S+).*?POINT Z \(([^)]*)\)", listing, re.S):
        points.append((match.group(1),) + tuple(map(float, match.group(2).split())))
    return points


def station_report(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [(row["StaName"], float(row["Easting"] or "nan"), float(row["Northing"] or "nan"),
                 float(row["Height"] or "nan")) for row in csv.DictReader(f)]


def check(what, points, truth, tolerance, every_point=True):
    names = [p[0] for p in points]
    if len(set(names)) != len(names):
        sys.exit("%s: a point listed twice in %s" % (what, names))
    if every_point and set(names) != set(truth):
        sys.exit("%s: points %s, expected %s" % (what, sorted(names), sorted(truth)))
    for name, *coordinates in points:
        for value, known, axis in zip(coordinates, truth[name], ("easting", "northing", "height")):
            if not abs(value - known) <= tolerance:
                sys.exit("%s: %s %s %.4f, known %.4f" % (what, name, axis, value, known))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ogrinfo")
    parser.add_argument("truth")
    parser.add_argument("tolerance", type=float)
    parser.add_argument("scratch")
    parser.add_argument("host")
    options, args = parser.parse_known_args()
    with open(options.truth, newline="", encoding="utf-8") as f:
        truth = {row["name"]: tuple(float(row[k]) for k in ("easting", "northing", "height"))
                 for row in csv.DictReader(f)}
    os.makedirs(options.scratch, exist_ok=True)
    out = os.path.join(options.scratch, "job")
    host = [options.host]
    run(host, args + ["--format", "pnezd", "-o", out + ".pnezd"])
    run(host, args + ["-o", out + ".xml", "--report", out + ".html",
                      "--station-report", out + ".stations.csv"])
    check("PNEZD", pnezd(out + ".pnezd"), truth, options.tolerance)
    check("LandXML", landxml(out + ".xml"), truth, options.tolerance)
    check("report", report(out + ".html"), truth, options.tolerance)
    check("station report", station_report(out + ".stations.csv"), truth, options.tolerance, False)
    if options.ogrinfo:
        run(host, args + ["-o", out + ".gpkg"])
        check("GeoPackage", geopackage(options.ogrinfo, out + ".gpkg"), truth, options.tolerance)
    print("%d points in every output within %.4f m" % (len(truth), options.tolerance))


if __name__ == "__main__":
    main()
