"""Renders a plan view with rsvg-convert and checks the picture: it is not
blank, and the markers of the named points sit where their coordinates map
to, within 2 px.

  check_plan_render.py RSVG_CONVERT SVG POINTS_CSV PNG NAME...

POINTS_CSV holds name,easting,northing, or is the reference host's CSV
(PtName, Easting, Northing). The mapping comes from the root
element's data-x0, data-y0, data-easting0, data-northing0 and data-scale:
x = x0 + (E - E0) * scale, y = y0 - (N - N0) * scale in picture units. The
picture is drawn at 1.5 times its size, so the check covers the renderer's
scaling too. Exit 77 (skipped) when rsvg-convert is not installed."""

import csv
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import blankness, read_png  # noqa: E402

SKIP = 77
ZOOM = 1.5
TOLERANCE_PX = 2.0
SEARCH_PX = 9          # half the window searched around the expected pixel
COLOUR_SLACK = 24      # per channel, for a marker's own colour
MIN_MARKER_PIXELS = 12
MIN_INKED_SHARE = 0.01
MIN_COLOURS = 8
SVG_NS = "{http://www.w3.org/2000/svg}"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def main():
    rsvg, svg_path, points_path, png_path = sys.argv[1:5]
    names = sys.argv[5:]
    if not rsvg or rsvg.endswith("NOTFOUND") or not os.path.exists(rsvg):
        print("rsvg-convert is not installed (Debian package librsvg2-bin): skipped")
        return SKIP

    root = ElementTree.parse(svg_path).getroot()
    mapping = {k: float(root.get("data-" + k)) for k in ("x0", "y0", "easting0", "northing0", "scale")}
    width = float(root.get("viewBox").split()[2])  # the file gives its size in mm
    markers = {}
    for element in root.iter():
        if element.get("class") == "point":
            markers[element.get("data-name")] = element
        if element.get("transform") is not None:
            fail("an element carries a transform: %s" % element.tag)
    with open(points_path, newline="", encoding="utf-8") as f:
        coordinates = {}
        for row in csv.DictReader(f):
            # The sample's own file, or the reference host's CSV output.
            name = row["name"] if "name" in row else row["PtName"]
            east = row["easting"] if "easting" in row else row["Easting"]
            north = row["northing"] if "northing" in row else row["Northing"]
            coordinates[name] = (float(east), float(north))

    subprocess.run([rsvg, "--width", str(int(width * ZOOM)), "--background-color", "white",
                    "-o", png_path, svg_path], check=True)
    png_width, png_height, rows = read_png(png_path)
    inked, colours = blankness(rows)
    if inked < MIN_INKED_SHARE or colours < MIN_COLOURS:
        fail("the picture is blank: %.4f of it inked, %d colours" % (inked, colours))

    for name in names:
        if name not in markers:
            fail("no marker with class=point and data-name=%s" % name)
        easting, northing = coordinates[name]
        x = (mapping["x0"] + (easting - mapping["easting0"]) * mapping["scale"]) * ZOOM
        y = (mapping["y0"] - (northing - mapping["northing0"]) * mapping["scale"]) * ZOOM
        want = hex_colour(markers[name].get("fill"))
        found = []
        for py in range(int(y) - SEARCH_PX, int(y) + SEARCH_PX + 1):
            for px in range(int(x) - SEARCH_PX, int(x) + SEARCH_PX + 1):
                if 0 <= px < png_width and 0 <= py < png_height:
                    pixel = rows[py][px]
                    if all(abs(a - b) <= COLOUR_SLACK for a, b in zip(pixel, want)):
                        found.append((px + 0.5, py + 0.5))
        if len(found) < MIN_MARKER_PIXELS:
            fail("point %s: %d pixels of its colour near (%.1f, %.1f)" % (name, len(found), x, y))
        cx = sum(p[0] for p in found) / len(found)
        cy = sum(p[1] for p in found) / len(found)
        distance = ((cx - x) ** 2 + (cy - y) ** 2) ** 0.5
        print("point %s: expected (%.2f, %.2f), drawn at (%.2f, %.2f), %.2f px off"
              % (name, x, y, cx, cy, distance))
        if distance > TOLERANCE_PX:
            fail("point %s is drawn %.2f px from where its coordinates put it" % (name, distance))
    return 0


if __name__ == "__main__":
    sys.exit(main())
