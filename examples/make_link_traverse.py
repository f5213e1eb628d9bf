#!/usr/bin/env python3
"""Writes examples/link-traverse.txt and examples/link-traverse.control.csv,
and the same traverse measured over two days as two downloads,
examples/two-day.day1.txt and examples/two-day.day2.txt.

A link traverse from control A1 (backsight R1) through T2, T3 and T4 to
control A5 (backsight R5), observed as an R-326N writes it: directions
and zenith angles to 0.1 mgon, slope distances to the millimetre.
Backsights and foresights are read in both faces with an instrument of
c = 1.5 mgon, detail points in face 1, every reading with a little noise
(0.3 mgon, 2 mm) so that the traverse misses A5 by a few millimetres. One
observation is a little off: T4 observes T3's point 3005 again, 25 mm too
long, which the survey's repeat check names on its line.

The two-day job is the same observations cut before the setup on T4: day
one ends with T3's foresight to T4 (T4 has coordinates from it), day two
sets up on T4 and closes on A5; each day's download has its own header.

Run from the repository root: python3 examples/make_link_traverse.py
"""
import random

from download_writer import Instrument, control_text, header, observe, pointing_block, polar_point, \
    station_block, write_download, write_text

TRUE = {
    "R1": (1850.000, 3120.000, 101.500),
    "A1": (2000.000, 3000.000, 100.000),
    "T2": (2142.318, 3051.442, 101.214),
    "T3": (2265.904, 2968.115, 102.870),
    "T4": (2401.777, 3012.640, 101.935),
    "A5": (2530.215, 2941.380, 103.402),
    "R5": (2610.000, 3080.000, 104.100),
}
CONTROL = ["R1", "A1", "A5", "R5"]
# Per station: its backsight, foresight, the circle's zero (gon) and the
# instrument height; the detail points as (name, code, bearing, distance,
# height, target height).
STATIONS = [
    ("A1", "R1", "T2", 37.2140, 1.552, [
        ("1001", "KERB", 120.0, 31.220, 99.812, 1.500),
        ("1002", "KERB", 160.0, 44.905, 99.640, 1.500),
    ]),
    ("T2", "A1", "T3", 311.8032, 1.604, [
        ("2001", "GULLY", 60.0, 22.410, 100.905, 1.300),
        ("2002", "TREE", 230.0, 18.762, 101.730, 2.000),
    ]),
    ("T3", "T2", "T4", 145.0071, 1.498, [
        ("3001", "KERB", 20.0, 27.345, 102.411, 1.500),
        ("3005", "MH", 95.0, 35.118, 102.604, 1.500),
    ]),
    ("T4", "T3", "A5", 268.4405, 1.575, [
        ("4001", "TREE", 340.0, 25.006, 101.350, 2.000),
    ]),
    ("A5", "T4", "R5", 82.9327, 1.530, [
        ("5001", "KERB", 200.0, 30.417, 103.050, 1.500),
    ]),
]
COLLIMATION = 0.0015  # gon: face 1 reads this much more, face 2 this much less
ANGLE_NOISE = 0.0003  # gon, standard deviation
DISTANCE_NOISE = 0.002  # metres, standard deviation
INSTRUMENT = Instrument(COLLIMATION, random.Random(326), ANGLE_NOISE, DISTANCE_NOISE)
TARGET = 1.600  # prism height on the traverse and control marks
OFF_POINT = ("T4", "3005", 0.025)  # station, point, metres added to the slope distance


def pointing(station, zero, inst, name, point, code, target, face, extra=0.0):
    reading = observe(TRUE[station], inst, zero, point, target, face, INSTRUMENT, extra=extra)
    return pointing_block(name, code, target, reading)


# The setup the second day begins with, and its download's header.
SECOND_DAY_STATION = "T4"
SECOND_DAY_HEADER = header("LINK-TRAVERSE-EXAMPLE", "03-06-2026")


def write_two_days(lines):
    cut = next(i for i in range(len(lines) - 1)
               if lines[i] == "STA:" and lines[i + 1] == "    " + SECOND_DAY_STATION)
    for name, day in (("day1", lines[:cut]), ("day2", SECOND_DAY_HEADER + lines[cut:])):
        write_download("examples/two-day.%s.txt" % name, day)


def main():
    lines = header("LINK-TRAVERSE-EXAMPLE", "02-06-2026")
    for station, back, ahead, zero, inst, details in STATIONS:
        lines += station_block(station, "TRV", inst)
        for face in (1, 2):
            lines += pointing(station, zero, inst, back, TRUE[back], "BS", TARGET, face)
        for name, code, brg, dist, height, target in details:
            point = polar_point(TRUE[station], brg, dist, height)
            TRUE[name] = point
            lines += pointing(station, zero, inst, name, point, code, target, 1)
        if station == OFF_POINT[0]:
            lines += pointing(station, zero, inst, OFF_POINT[1], TRUE[OFF_POINT[1]], "MH", 1.500, 1, OFF_POINT[2])
        for face in (1, 2):
            lines += pointing(station, zero, inst, ahead, TRUE[ahead], "FS", TARGET, face)
    write_download("examples/link-traverse.txt", lines)
    write_two_days(lines)
    write_text("examples/link-traverse.control.csv", control_text((name, TRUE[name]) for name in CONTROL))


if __name__ == "__main__":
    main()
