"""Reads a DXF drawing of the reference host back with ezdxf and checks
what a drafter relies on: metres, visible points of a size, a layer of its
own and a colour per code, the labels on their layers.

usage: check_dxf.py FILE.dxf POINTS STATIONS CODE=LAYER...

POINTS and STATIONS are the marks expected; each CODE=LAYER names the
layer a code's points must be on (an empty code is written "=NOCODE").
Exit 77 (skipped) when ezdxf is missing."""

import sys

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed")
    sys.exit(77)

LABEL_LAYERS = {"PT-NAME", "PT-HEIGHT", "PT-CODE", "STA-NAME"}


def main():
    path, points, stations = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    expected_layers = dict(arg.split("=", 1) for arg in sys.argv[4:])
    doc = ezdxf.readfile(path)
    errors = []
    header = doc.header
    if header.get("$INSUNITS") != 6:
        errors.append(f"$INSUNITS is {header.get('$INSUNITS')}, not 6 (metres)")
    if header.get("$MEASUREMENT") != 1:
        errors.append(f"$MEASUREMENT is {header.get('$MEASUREMENT')}, not 1 (metric)")
    if header.get("$PDMODE", 0) in (0, 1):
        errors.append(f"$PDMODE {header.get('$PDMODE')} draws points as dots or not at all")
    if not header.get("$PDSIZE", 0) > 0:
        errors.append(f"$PDSIZE {header.get('$PDSIZE')} is not an absolute size")
    auditor = doc.audit()
    errors += [f"audit: {e.message}" for e in auditor.errors]

    msp = doc.modelspace()
    marks = msp.query("POINT")
    station_marks = [p for p in marks if p.dxf.layer == "STATIONS"]
    point_marks = [p for p in marks if p.dxf.layer != "STATIONS"]
    if len(point_marks) != points or len(station_marks) != stations:
        errors.append(f"{len(point_marks)} points and {len(station_marks)} stations, "
                      f"not {points} and {stations}")
    texts = msp.query("TEXT")
    by_layer = {}
    for text in texts:
        by_layer.setdefault(text.dxf.layer, []).append(text.dxf.text)
    # A station that is also a point carries the point's labels alone; any
    # other station has its name on STA-NAME and a height of its own.
    separate_stations = len(by_layer.get("STA-NAME", []))
    if (len(by_layer.get("PT-NAME", [])) != points
            or len(by_layer.get("PT-HEIGHT", [])) != points + separate_stations):
        errors.append(f"labels: {sorted((k, len(v)) for k, v in by_layer.items())}")
    if not set(by_layer) <= LABEL_LAYERS:
        errors.append(f"labels on other layers: {set(by_layer) - LABEL_LAYERS}")

    # Each code on its own layer, each code layer a colour other than 7.
    codes_of_layer = {}
    for code, layer in expected_layers.items():
        codes_of_layer.setdefault(layer, set()).add(code)
    for layer, codes in codes_of_layer.items():
        if len(codes) > 1:
            errors.append(f"codes {sorted(codes)} share layer {layer}")
    point_layers = {p.dxf.layer for p in point_marks}
    for layer in expected_layers.values():
        if layer not in point_layers:
            errors.append(f"no point on layer {layer!r}; point layers: {sorted(point_layers)}")
    colours = {}
    for layer in point_layers:
        colour = doc.layers.get(layer).dxf.color
        if colour == 7:
            errors.append(f"code layer {layer} has colour 7")
        colours.setdefault(colour, []).append(layer)
    shared = [layers for layers in colours.values() if len(layers) > 1]
    if shared:
        errors.append(f"code layers sharing a colour: {shared}")

    for error in errors:
        print(f"{path}: {error}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
