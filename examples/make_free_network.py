#!/usr/bin/env python3
"""Writes examples/free-network.txt and examples/free-network.control.csv.

A free station F set up where it sees well, on three control points K1,
K2 and K3 (both faces), with two detail points; then control K4, oriented
on K3, observing one of them again. The manhole cover X is pointed at by
directions alone (slope distance 0) from F and from K4, and the chimney Y
from K4 only, as an R-326N writes it: directions and zenith angles to
0.1 mgon, slope distances to the millimetre, without noise. With
--adjust, F is adjusted as a network station, X is intersected and Y is
named on its line, without coordinates.

Run from the repository root: python3 examples/make_free_network.py
"""
import math

TRUE = {
    "K1": (4000.000, 6000.000, 210.000),
    "K2": (4300.000, 6020.000, 211.000),
    "K3": (4150.000, 6300.000, 212.500),
    "K4": (3960.000, 6240.000, 209.400),
    "F": (4140.000, 6110.000, 210.600),
    "101": (4180.250, 6150.400, 210.810),
    "102": (4100.700, 6190.150, 210.120),
    "X": (4120.000, 6180.000, 210.050),
    "Y": (4050.000, 6330.000, 225.000),
}
CONTROL = ["K1", "K2", "K3", "K4"]
# Per station: the circle's zero (gon), the instrument height, and the
# pointings as (point, code, target height, faces, with a distance).
STATIONS = [
    ("F", 37.5120, 1.581, [
        ("K1", "CP", 1.600, 2, True), ("K2", "CP", 1.600, 2, True), ("K3", "CP", 1.600, 2, True),
        ("101", "KERB", 1.500, 1, True), ("102", "KERB", 1.500, 1, True),
        ("X", "MH", 0.000, 1, False),
    ]),
    ("K4", 212.0480, 1.547, [
        ("K3", "CP", 1.600, 2, True), ("102", "KERB", 1.500, 1, True),
        ("X", "MH", 0.000, 1, False), ("Y", "CHIMNEY", 0.000, 1, False),
    ]),
]


def bearing(dx, dy):
    return math.degrees(math.atan2(dx, dy)) / 0.9 % 400.0


def block(name, code, target, direction, zenith, slope):
    return ["PPT:", "    " + name, "PPC:" + code, "PPH:%.3f" % target,
            "RTH:%.4f" % (round(direction % 400.0, 4) % 400.0), "RTV:%.4f" % round(zenith, 4),
            "RTD:%.3f" % round(slope, 3)]


def observe(station, zero, inst, point, code, target, face, distance):
    sx, sy, sh = TRUE[station]
    px, py, ph = TRUE[point]
    dist = math.hypot(px - sx, py - sy)
    rise = ph + target - sh - inst
    direction = bearing(px - sx, py - sy) - zero
    zenith = math.degrees(math.atan2(dist, rise)) / 0.9
    slope = math.hypot(dist, rise) if distance else 0.0
    if face == 2:
        direction += 200.0
        zenith = 400.0 - zenith
    return block(point, code, target, direction, zenith, slope)


def main():
    lines = ["JOB:FREE-NETWORK-EXAMPLE", "DAT:09-06-2026", "INS:R-326N SN 4Q1187", "UNT:M GON"]
    for station, zero, inst, pointings in STATIONS:
        lines += ["STA:", "    " + station, "STC:STN", "INH:%.3f" % inst]
        for point, code, target, faces, distance in pointings:
            for face in range(1, faces + 1):
                lines += observe(station, zero, inst, point, code, target, face, distance)
    with open("examples/free-network.txt", "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in lines))
    with open("examples/free-network.control.csv", "w", newline="") as out:
        out.write("name,easting,northing,height\n")
        for name in CONTROL:
            out.write("%s,%.3f,%.3f,%.3f\n" % ((name,) + TRUE[name]))


if __name__ == "__main__":
    main()
