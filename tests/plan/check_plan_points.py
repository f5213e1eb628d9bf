#!/usr/bin/env python3
"""The plan view of a job against its point list: each point drawn once.

    check_plan_points.py SVG POINTS_CSV

POINTS_CSV is the reference host's --format points of the same run. The
SVG must have one marker (class="point") per row, each name once, at the
row's coordinates mapped by the root's data-x0, data-y0, data-easting0,
data-northing0 and data-scale (within 0.01 picture units); and one name
label per row, each name once (a station's bold label names it), no two
labels' boxes overlapping (0.6 em a character, 0.8 em above the baseline,
0.25 em below).
"""

import csv
import sys
import xml.etree.ElementTree as ElementTree

SVG_NS = "{http://www.w3.org/2000/svg}"
CHAR_EM, ASCENT_EM, DESCENT_EM = 0.6, 0.8, 0.25
TOLERANCE = 0.01  # picture units


def label_box(text):
    x, y, size = float(text.get("x")), float(text.get("y")), float(text.get("font-size"))
    return (x, y - ASCENT_EM * size, x + CHAR_EM * size * len(text.text), y + DESCENT_EM * size)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def main():
    svg_path, points_path = sys.argv[1:3]
    root = ElementTree.parse(svg_path).getroot()
    m = {k: float(root.get("data-" + k)) for k in ("x0", "y0", "easting0", "northing0", "scale")}
    with open(points_path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    faults = []
    markers = [e for e in root.iter() if e.get("class") == "point"]
    names = [e.get("data-name") for e in markers]
    if sorted(names) != sorted(r["Name"] for r in rows):
        faults.append(f"markers {sorted(names)}, expected one per point")
    at = {e.get("data-name"): e for e in markers}
    for row in rows:
        marker = at.get(row["Name"])
        if marker is None:
            continue
        x = m["x0"] + (float(row["Easting"]) - m["easting0"]) * m["scale"]
        y = m["y0"] - (float(row["Northing"]) - m["northing0"]) * m["scale"]
        if abs(float(marker.get("x")) - x) > TOLERANCE or abs(float(marker.get("y")) - y) > TOLERANCE:
            faults.append(f"{row['Name']} at {marker.get('x')},{marker.get('y')}, expected {x:.2f},{y:.2f}")
    group = next(e for e in root.iter(SVG_NS + "g") if e.get("class") == "labels")
    texts = list(group.iter(SVG_NS + "text"))
    if sorted(t.text for t in texts) != sorted(r["Name"] for r in rows):
        faults.append(f"labels {sorted(t.text for t in texts)}, expected one per point")
    boxes = [(t.text, label_box(t)) for t in texts]
    for i, (a, box_a) in enumerate(boxes):
        for b, box_b in boxes[i + 1:]:
            if overlap(box_a, box_b):
                faults.append(f"labels '{a}' and '{b}' on top of each other")
    for fault in faults:
        print("FAIL: " + fault)
    if not faults:
        print(f"{len(rows)} points: one marker and one label each, none on top of another")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
