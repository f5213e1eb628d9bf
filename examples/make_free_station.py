#!/usr/bin/env python3
"""Writes examples/free-station.txt and examples/free-station.control.csv.

Two free stations, set up on no known mark: FS1 observes the control
points K1 to K4 in both faces and three detail points, FS2 observes K1
and K2 and two detail points. The download is written as an R-326N
writes it (directions and zenith angles to 0.1 mgon, slope distances to
the millimetre) with a little noise (0.3 mgon, 1 mm). One control point
is off: K3 in the control file lies 40 mm east of the mark FS1 sighted
(a mark that moved), which the survey warns of and leaves out of FS1's
fit.

Run from the repository root: python3 examples/make_free_station.py
"""
import random

from download_writer import Instrument, control_text, header, observe, pointing_block, polar_point, \
    station_block, write_download, write_text

TRUE = {
    "K1": (5120.000, 8240.000, 52.310),
    "K2": (5260.000, 8105.000, 50.870),
    "K3": (5180.000, 7960.000, 49.420),
    "K4": (5030.000, 8020.000, 51.050),
    "FS1": (5140.512, 8081.336, 50.214),
    "FS2": (5205.118, 8190.467, 51.402),
}
CONTROL = ["K1", "K2", "K3", "K4"]
MOVED = ("K3", 0.040)  # the control file's K3 is this far east of its mark, metres
# Per station: the circle's zero (gon), the instrument height, the known
# points and the detail points as (name, code, bearing, distance, height,
# target height).
STATIONS = [
    ("FS1", 123.4567, 1.562, ["K1", "K2", "K3", "K4"], [
        ("101", "KERB", 50.0, 24.310, 50.102, 1.500),
        ("102", "KERB", 90.0, 31.845, 49.988, 1.500),
        ("103", "TREE", 250.0, 18.204, 50.660, 2.000),
    ]),
    ("FS2", 271.0133, 1.610, ["K1", "K2"], [
        ("201", "GULLY", 160.0, 21.505, 50.911, 1.300),
        ("202", "KERB", 330.0, 27.118, 51.733, 1.500),
    ]),
]
COLLIMATION = 0.0010  # gon: face 1 reads this much more, face 2 this much less
ANGLE_NOISE = 0.0003  # gon, standard deviation
DISTANCE_NOISE = 0.001  # metres, standard deviation
INSTRUMENT = Instrument(COLLIMATION, random.Random(31), ANGLE_NOISE, DISTANCE_NOISE)
TARGET = 1.600  # prism height on the control marks


def pointing(station, zero, inst, name, point, code, target, face):
    reading = observe(TRUE[station], inst, zero, point, target, face, INSTRUMENT)
    return pointing_block(name, code, target, reading)


def main():
    lines = header("FREE-STATION-EXAMPLE", "03-06-2026")
    for station, zero, inst, known, details in STATIONS:
        lines += station_block(station, "FS", inst)
        for name in known:
            for face in (1, 2):
                lines += pointing(station, zero, inst, name, TRUE[name], "CP", TARGET, face)
        for name, code, brg, dist, height, target in details:
            point = polar_point(TRUE[station], brg, dist, height)
            lines += pointing(station, zero, inst, name, point, code, target, 1)
    write_download("examples/free-station.txt", lines)
    write_text("examples/free-station.control.csv", control_text(control_rows()))


def control_rows():
    for name in CONTROL:
        e, n, h = TRUE[name]
        if name == MOVED[0]:
            e += MOVED[1]
        yield name, (e, n, h)


if __name__ == "__main__":
    main()
