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
from download_writer import control_text, header, observe, pointing_block, station_block, \
    write_download, write_text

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


def main():
    lines = header("FREE-NETWORK-EXAMPLE", "09-06-2026")
    for station, zero, inst, pointings in STATIONS:
        lines += station_block(station, "STN", inst)
        for point, code, target, faces, distance in pointings:
            for face in range(1, faces + 1):
                reading = observe(TRUE[station], inst, zero, TRUE[point], target, face,
                                  with_distance=distance)
                lines += pointing_block(point, code, target, reading)
    write_download("examples/free-network.txt", lines)
    write_text("examples/free-network.control.csv", control_text((name, TRUE[name]) for name in CONTROL))


if __name__ == "__main__":
    main()
