"""What the example and fixture generators share: polar readings computed
from true coordinates, and the R-326N download and control file they write.

Units: coordinates, heights, instrument and target heights and distances
in metres (easting, northing, height); bearings, circle zeros, directions
and zenith angles in gon (400 to the circle, bearings clockwise from grid
north, zenith 0 straight up).

Rounding: a pointing block writes its direction and zenith angle to 0.1
mgon (4 decimals) and its slope distance to the millimetre (3 decimals),
as an R-326N writes them; a direction that rounds to 400 is written as 0.
A generator that wants more decimals passes its own. A control file
writes coordinates to the millimetre unless told otherwise. Downloads end
their lines in CR LF, control files in LF.

A generator keeps its own data (true points, stations, pointings) and
builds its download from station_block, observe and pointing_block.
"""
import math

# The instrument every generated download names.
INSTRUMENT_NAME = "R-326N SN 4Q1187"
# Gon in half a circle (pi radians): face 2 reads the direction this much
# further on.
HALF_CIRCLE = 200.0
# Gon in a full circle.
FULL_CIRCLE = 400.0
# Degrees in one gon.
DEGREES_PER_GON = 0.9
# Decimals of the gon an R-326N writes: 0.1 mgon.
ANGLE_DECIMALS = 4
# Decimals of the metre an R-326N writes: 1 mm.
DISTANCE_DECIMALS = 3
CONTROL_HEADER = "name,easting,northing,height"


class Instrument:
    """How readings depart from the true ones: a collimation error in gon
    (face 1 reads this much more, face 2 this much less) and normal noise
    with standard deviations in gon and metres drawn from noise, a
    random.Random; without noise, readings are exact."""

    def __init__(self, collimation=0.0, noise=None, angle_sd=0.0, distance_sd=0.0):
        self.collimation = collimation
        self.noise = noise
        self.angle_sd = angle_sd
        self.distance_sd = distance_sd

    def angle_error(self):
        return self.noise.gauss(0.0, self.angle_sd) if self.noise else 0.0

    def distance_error(self):
        return self.noise.gauss(0.0, self.distance_sd) if self.noise else 0.0


# Readings without collimation or noise.
EXACT = Instrument()


def gon(radians):
    return math.degrees(radians) / DEGREES_PER_GON


def bearing(dx, dy):
    """The grid bearing of (dx, dy) in gon, in [0, 400)."""
    return gon(math.atan2(dx, dy)) % FULL_CIRCLE


def polar_point(station, bearing_gon, distance, height):
    """The point at a horizontal distance (metres) and bearing (gon) from
    station (easting, northing, height), at the given height."""
    sx, sy, _ = station
    return (sx + distance * math.sin(bearing_gon * math.pi / HALF_CIRCLE),
            sy + distance * math.cos(bearing_gon * math.pi / HALF_CIRCLE), height)


def observe(station, instrument_height, zero, point, target_height, face=1,
            instrument=EXACT, with_distance=True, extra=0.0):
    """The direction (gon from the circle's zero), zenith angle (gon) and
    slope distance (metres) from station to point, both (easting,
    northing, height) of the marks, in face 1 or 2, unrounded. The noise
    is drawn for the direction, the zenith angle and then the distance;
    without a distance the slope distance is 0 and no distance noise is
    drawn. extra (metres) is added to the slope distance, a blunder."""
    sx, sy, sh = station
    px, py, ph = point
    dist = math.hypot(px - sx, py - sy)
    rise = ph + target_height - sh - instrument_height
    direction = bearing(px - sx, py - sy) - zero + instrument.angle_error()
    zenith = gon(math.atan2(dist, rise)) + instrument.angle_error()
    slope = math.hypot(dist, rise) + instrument.distance_error() + extra if with_distance else 0.0
    if face == 2:
        direction += HALF_CIRCLE - instrument.collimation
        zenith = FULL_CIRCLE - zenith
    else:
        direction += instrument.collimation
    return direction, zenith, slope


def header(job, date):
    """A download's header lines: the job, the date (DD-MM-YYYY), the
    instrument and its units."""
    return ["JOB:" + job, "DAT:" + date, "INS:" + INSTRUMENT_NAME, "UNT:M GON"]


def station_block(name, code, instrument_height):
    return ["STA:", "    " + name, "STC:" + code, "INH:%.3f" % instrument_height]


def pointing_block(name, code, target_height, reading,
                   angle_decimals=ANGLE_DECIMALS, distance_decimals=DISTANCE_DECIMALS):
    """A pointing's lines from a reading (direction, zenith, slope) as
    observe returns it, the direction taken into [0, 400)."""
    direction, zenith, slope = reading
    return ["PPT:", "    " + name, "PPC:" + code, "PPH:%.3f" % target_height,
            "RTH:%.*f" % (angle_decimals,
                          round(direction % FULL_CIRCLE, angle_decimals) % FULL_CIRCLE),
            "RTV:%.*f" % (angle_decimals, round(zenith, angle_decimals)),
            "RTD:%.*f" % (distance_decimals, round(slope, distance_decimals))]


def control_text(rows, decimals=DISTANCE_DECIMALS):
    """A control file's text from rows of (name, (easting, northing,
    height))."""
    return CONTROL_HEADER + "\n" + "".join(
        "%s,%.*f,%.*f,%.*f\n" % (name, decimals, e, decimals, n, decimals, h)
        for name, (e, n, h) in rows)


def write_download(path, lines):
    """Writes a download's lines, each ended in CR LF."""
    with open(path, "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in lines))


def write_text(path, text):
    """Writes text as it is (LF line ends on every system)."""
    with open(path, "w", newline="") as out:
        out.write(text)
