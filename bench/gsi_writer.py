#!/usr/bin/env python3
"""Writes polar observations as a Leica GSI-16 file, for the peer benchmark.

usage: gsi_writer.py RECORDS.csv STATIONS.csv OUT.gsi

RECORDS.csv is the reference host's CSV of a download (`r326-import
--format csv`); STATIONS.csv its station file (name,easting,northing,height).
Every station block becomes a station setup line (point id, station
easting, northing, height, instrument height) and every record a
measurement line (point id, horizontal angle and zenith angle in gon,
slope distance, target height, instrument height), in record order:
the same observations the host imported. GSI-16 words are 24 characters:
a two-digit word index, four information characters (the last one the
unit), a sign and 16 digits, and a blank. Lines end in CR LF.
"""
import csv
import sys

# Word indices of GSI.
POINT_ID = "11"
HORIZONTAL_ANGLE = "21"
ZENITH_ANGLE = "22"
SLOPE_DISTANCE = "31"
TARGET_HEIGHT = "87"
INSTRUMENT_HEIGHT = "88"
STATION_EASTING = "84"
STATION_NORTHING = "85"
STATION_HEIGHT = "86"

# Information characters: unit 2 is gon in 1e-5 gon, unit 0 metres in mm.
ANGLE_INFO = ".322"
LENGTH_INFO = "..10"
ANGLE_STEPS = 100000  # steps of an angle word per gon
LENGTH_STEPS = 1000  # steps of a length word per metre
DATA_DIGITS = 16  # GSI-16
BLOCK_NUMBERS = 10000  # the point id word numbers its lines with four digits


def word(index, info, sign, data):
    """One GSI-16 word: index, information, sign and the data right-aligned in 16 zeros."""
    if len(data) > DATA_DIGITS:
        raise ValueError(f"word {index}: '{data}' is longer than {DATA_DIGITS} characters")
    return f"{index}{info}{sign}{data.rjust(DATA_DIGITS, '0')}"


def number_word(index, info, value, steps):
    """A measured value in whole steps of its unit, with its sign."""
    count = round(float(value) * steps)
    return word(index, info, "-" if count < 0 else "+", str(abs(count)))


def point_word(line_number, name):
    return word("*" + POINT_ID, f"{line_number % BLOCK_NUMBERS:04d}", "+", name)


def station_line(line_number, name, station, instrument_height):
    return " ".join([
        point_word(line_number, name),
        number_word(STATION_EASTING, LENGTH_INFO, station["easting"], LENGTH_STEPS),
        number_word(STATION_NORTHING, LENGTH_INFO, station["northing"], LENGTH_STEPS),
        number_word(STATION_HEIGHT, LENGTH_INFO, station["height"], LENGTH_STEPS),
        number_word(INSTRUMENT_HEIGHT, LENGTH_INFO, instrument_height, LENGTH_STEPS),
    ]) + " "


def measurement_line(line_number, record):
    return " ".join([
        point_word(line_number, record["PtName"]),
        number_word(HORIZONTAL_ANGLE, ANGLE_INFO, record["HorizAngle"], ANGLE_STEPS),
        number_word(ZENITH_ANGLE, ANGLE_INFO, record["ZenithAngle"], ANGLE_STEPS),
        number_word(SLOPE_DISTANCE, LENGTH_INFO, record["SlopeDist"], LENGTH_STEPS),
        number_word(TARGET_HEIGHT, LENGTH_INFO, record["TargetHeight"], LENGTH_STEPS),
        number_word(INSTRUMENT_HEIGHT, LENGTH_INFO, record["InstHeight"], LENGTH_STEPS),
    ]) + " "


def read_stations(path):
    with open(path, newline="") as f:
        return {row["name"]: row for row in csv.DictReader(f)}


def write_gsi(records_path, stations_path, out_path):
    """Writes the GSI-16 file; returns the number of measurement lines."""
    stations = read_stations(stations_path)
    measurements = 0
    line_number = 0
    current = None
    with open(records_path, newline="", encoding="utf-8") as records, \
            open(out_path, "w", newline="", encoding="ascii") as out:
        for record in csv.DictReader(records):
            if record["StaName"] != current:
                current = record["StaName"]
                line_number += 1
                out.write(station_line(line_number, current, stations[current],
                                       record["InstHeight"]) + "\r\n")
            line_number += 1
            out.write(measurement_line(line_number, record) + "\r\n")
            measurements += 1
    return measurements


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    print(write_gsi(sys.argv[1], sys.argv[2], sys.argv[3]))
