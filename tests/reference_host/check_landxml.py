#!/usr/bin/env python3
"""The LandXML file of a job against the record CSV and the points CSV.

    check_landxml.py HOST CONTROL DOWNLOAD OUTPUT POINTS OBSERVATIONS [XMLLINT]

Runs HOST on DOWNLOAD with the control file CONTROL three times: -o
OUTPUT (.xml, with --crs EPSG:25833), the record CSV and --format points.
With XMLLINT, libxml2 must parse OUTPUT. A reader written here, on
xml.etree, then recovers from it: the root in the LandXML 1.2 namespace
with metres and grads, the coordinate system, POINTS CgPoints in the
points CSV's order, each at its coordinates ("northing easting
elevation", equal to the 4 decimals written there) with its code, and
OBSERVATIONS RawObservations, in record order, each in the
InstrumentSetup of its station and instrument height, with the record's
horizontal and zenith angle, slope distance, target height and target
point, exactly.
"""

import csv
import io
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.landxml.org/schema/LandXML-1.2}"
CRS = "EPSG:25833"


def run(command):
    done = subprocess.run(command, capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{command} exited {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode("utf-8")


def check(condition, message):
    if not condition:
        sys.exit("check_landxml: " + message)


def main():
    host, control, download, output, points, observations = sys.argv[1:7]
    xmllint = sys.argv[7] if len(sys.argv) > 7 else ""
    base = [host, "--quiet", "--control", control]
    # The control file's coordinates are local ones under the CRS's name:
    # distances as measured, as in the CSV runs it is compared with.
    run(base + ["--force", "--crs", CRS, "--scale-factor", "1", "-o", output, download])
    records = list(csv.DictReader(io.StringIO(run(base + ["--format", "csv", download]))))
    listed = list(csv.DictReader(io.StringIO(run(base + ["--format", "points", download]))))
    if xmllint:
        run([xmllint, "--noout", output])

    root = ET.parse(output).getroot()
    check(root.tag == NS + "LandXML" and root.get("version") == "1.2", f"root {root.tag}")
    metric = root.find(f"{NS}Units/{NS}Metric")
    check(metric is not None and metric.get("linearUnit") == "meter"
          and metric.get("angularUnit") == "grads", "Units are not metres and grads")
    crs = root.find(NS + "CoordinateSystem")
    check(crs is not None and crs.get("epsgCode") == "25833", "no CoordinateSystem 25833")

    cg = root.findall(f"{NS}CgPoints/{NS}CgPoint")
    check(len(cg) == int(points) == len(listed), f"{len(cg)} CgPoints, {len(listed)} listed")
    for element, row in zip(cg, listed):
        northing, easting, height = (float(v) for v in element.text.split())
        got = (element.get("name"), element.get("code"),
               f"{easting:.4f}", f"{northing:.4f}", f"{height:.4f}")
        want = (row["Name"], row["Code"], row["Easting"], row["Northing"], row["Height"])
        check(got == want, f"CgPoint {got}, points CSV {want}")

    seen = []
    for setup in root.findall(f"{NS}Survey/{NS}InstrumentSetup"):
        station = setup.find(NS + "InstrumentPoint").get("pntRef")
        check(station == setup.get("stationName"), f"setup {setup.get('id')}: {station}")
        for raw in setup.findall(NS + "RawObservation"):
            seen.append((station, float(setup.get("instrumentHeight")),
                         raw.find(NS + "TargetPoint").get("pntRef"),
                         float(raw.get("horizAngle")), float(raw.get("zenithAngle")),
                         float(raw.get("slopeDistance")), float(raw.get("targetHeight"))))
    want = [(r["StaName"], float(r["InstHeight"]), r["PtName"], float(r["HorizAngle"]),
             float(r["ZenithAngle"]), float(r["SlopeDist"]), float(r["TargetHeight"]))
            for r in records]
    check(len(seen) == int(observations) == len(want),
          f"{len(seen)} RawObservations, {len(want)} records")
    for got, expected in zip(seen, want):
        check(got == expected, f"RawObservation {got}, record {expected}")


if __name__ == "__main__":
    main()
