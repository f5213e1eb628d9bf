#!/usr/bin/env python3
"""The outputs of a job with the office's code list, read back as their
users' programs read them.

    check_code_list.py PART HOST CONTROL DOWNLOAD CODES SCRATCH [TOOL]

Runs HOST on DOWNLOAD with --control CONTROL and --codes CODES
(tests/fixtures/traverse.codes.csv), writing into the folder SCRATCH, and
checks one PART against the table CODES below, a row per code:
  gis      the GeoPackage's points and observations, through TOOL
           (ogrinfo): each feature's Description is its code's, null for
           a code the list does not have;
  landxml  libxml2 (TOOL, xmllint) parses the file, and each CgPoint's
           desc is its code's description, absent for an unlisted code;
  dxf      through ezdxf: each point on its code's layer, in its code's
           colour (its own, or its layer's), a layer the list gives no
           colour in none the list gives; exit 77 without ezdxf;
  plan     the SVG: each point's symbol and fill, and the legend's rows
           with the descriptions.
"""

import csv
import io
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

# code: (description, DXF layer, ACI, plan fill, plan symbol); None where
# the list leaves it open (the layer then is the code's own, the colour and
# symbol the job's palette).
CODES = {
    "KERB": ("Kerb line", "KERBS", 1, "#ff0000", 1),
    "GULLY": ("Gully, road drain \u00e4", "DRAINAGE", 5, "#0000ff", None),
    "TRE": ("Tree", "VEGETATION", 3, "#00ff00", 4),
    "LP": ("Lamp post", "STREET-FURNITURE", None, None, 2),
    "EP": ("Edge of pavement", "KERBS", 30, "#ff7f00", None),
    "BM": ("Bench mark", "BM", 6, "#ff00ff", None),
    "WALL": ("Wall", "WALL", 44, "#8c510a", 5),
    "TP": (None, "TP", None, None, None),
}
SVG = "{http://www.w3.org/2000/svg}"


def fail(message):
    sys.exit("check_code_list: " + message)


def run(command):
    done = subprocess.run(command, capture_output=True, check=False)
    if done.returncode != 0:
        fail(f"{command} exited {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode("utf-8")


def check_gis(host, scratch, ogrinfo):
    path = f"{scratch}/codes.gpkg"
    run(host("-o", path))
    for layer in ("points", "observations"):
        text = run([ogrinfo, "-ro", "-q", path, layer])
        features = text.split("OGRFeature(")[1:]
        if not features:
            fail(f"no features in layer {layer}")
        for feature in features:
            code = re.search(r"^\s*Code \(String\) = (.*)$", feature, re.M).group(1)
            description = re.search(r"^\s*Description \(String\) = (.*)$", feature, re.M).group(1)
            expected = CODES[code][0] if code in CODES else None
            if description != (expected if expected is not None else "(null)"):
                fail(f"{layer}: code {code} has Description {description!r}, not {expected!r}")


def check_landxml(host, scratch, xmllint):
    path = f"{scratch}/codes.xml"
    run(host("-o", path))
    if xmllint:
        run([xmllint, "--noout", path])
    ns = "{http://www.landxml.org/schema/LandXML-1.2}"
    points = ET.parse(path).getroot().findall(f"{ns}CgPoints/{ns}CgPoint")
    if not points:
        fail("no CgPoints")
    for point in points:
        code = point.get("code")
        expected = CODES[code][0] if code in CODES else None
        if point.get("desc") != expected:
            fail(f"CgPoint {point.get('name')} ({code}) desc {point.get('desc')!r}, not {expected!r}")


def check_dxf(host, scratch):
    try:
        import ezdxf
    except ImportError:
        print("ezdxf is not installed")
        sys.exit(77)
    path = f"{scratch}/codes.dxf"
    run(host("-o", path))
    listed = list(csv.DictReader(io.StringIO(run(host("--format", "points")))))
    code_at = {(round(float(p["Easting"]), 3), round(float(p["Northing"]), 3)): p["Code"] for p in listed}
    doc = ezdxf.readfile(path)
    marks = [p for p in doc.modelspace().query("POINT") if p.dxf.layer != "STATIONS"]
    seen = set()
    for mark in marks:
        code = code_at[(round(mark.dxf.location.x, 3), round(mark.dxf.location.y, 3))]
        _, layer, aci, _, _ = CODES[code]
        colour = mark.dxf.color if mark.dxf.color != 256 else doc.layers.get(mark.dxf.layer).dxf.color
        if mark.dxf.layer != layer:
            fail(f"a point coded {code} is on layer {mark.dxf.layer}, not {layer}")
        if aci is not None and colour != aci:
            fail(f"a point coded {code} has colour {colour}, not {aci}")
        seen.add(code)
    if seen != set(CODES):
        fail(f"points drawn of the codes {sorted(seen)}, not {sorted(CODES)}")
    # A layer the list gives no colour takes none the list gives.
    listed_colours = {row[2] for row in CODES.values() if row[2] is not None}
    for code, (_, layer, aci, _, _) in CODES.items():
        colour = doc.layers.get(layer).dxf.color
        if aci is None and colour in listed_colours:
            fail(f"layer {layer} of {code} has colour {colour}, which the list gives another code")


def check_plan(host, scratch):
    path = f"{scratch}/codes.svg"
    run(host("--check", "--plot", path))
    root = ET.parse(path).getroot()
    seen = set()
    for point in root.iter(SVG + "use"):
        if point.get("class") != "point":
            continue
        code = point.get("data-code")
        _, _, _, fill, symbol = CODES[code]
        if fill is not None and point.get("fill") != fill:
            fail(f"a point coded {code} has fill {point.get('fill')}, not {fill}")
        if symbol is not None and point.get("href") != f"#m{symbol}":
            fail(f"a point coded {code} is drawn as {point.get('href')}, not #m{symbol}")
        seen.add(code)
    if seen != set(CODES):
        fail(f"points drawn of the codes {sorted(seen)}, not {sorted(CODES)}")
    legend = "".join(next(g for g in root.iter(SVG + "g") if g.get("class") == "legend").itertext())
    for code, (description, *_rest) in CODES.items():
        row = f"{code} {description}" if description else code
        if re.search(re.escape(row) + r"[\u2026 ]", legend) is None:
            fail(f"the legend has no row {row!r}: {legend!r}")


def main():
    part, program, control, download, codes, scratch = sys.argv[1:7]
    tool = sys.argv[7] if len(sys.argv) > 7 else ""

    def host(*options):
        force = ["--force"] if "-o" in options or "--plot" in options else []
        return [program, "--quiet", *force, "--control", control, "--codes", codes, *options,
                download]

    if part == "gis":
        check_gis(host, scratch, tool)
    elif part == "landxml":
        check_landxml(host, scratch, tool)
    elif part == "dxf":
        check_dxf(host, scratch)
    elif part == "plan":
        check_plan(host, scratch)
    else:
        fail(f"unknown part {part}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
