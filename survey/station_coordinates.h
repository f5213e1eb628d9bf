#pragma once
// Station coordinates given by the surveyor, and the coordinates of the
// points observed from them.

#include <map>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/point_coordinates.h"
#include "text/expected.h"

namespace r326 {

struct StationCoordinates {
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
    double orientation = 0.0;     // gon, added to every horizontal angle; 0 to below 400
    bool hasOrientation = false;  // the orientation was given, not left to its default
};

// Stations by name (UTF-8, as in the outputs).
using StationTable = std::map<std::string, StationCoordinates>;

// `gon` brought onto the circle exactly (std::fmod): 0 to below 400, so
// 1e20 gon is 0 and -100 is 300. A value that is not finite stays so.
double OrientationOnCircle(double gon);

// A station with its name, as a station text gives it.
struct NamedStation {
    std::string name;
    StationCoordinates coordinates;
};

// The station of the text "NAME=E,N,H[,ORIENT]" (the name up to the last
// "="; the values CSV, quoting allowed), the orientation brought onto the
// circle. Fails with ErrorKind::Usage for a text not of that form (a stray
// or unclosed quote included), and with ErrorKind::Data, "the easting 'x'
// is not a number", for a value that is no finite number.
Expected<NamedStation> ParseStationText(const std::string& text);

// Adds `station` to `table`. Fails with ErrorKind::Data, "the station name
// is empty" or "station 'A' is given twice", leaving `table` unchanged.
Expected<void> AddStation(const NamedStation& station, StationTable& table);

// ParseStationText, then AddStation: the first failure of the two.
Expected<void> AddStationText(const std::string& text, StationTable& table);

// Reads a station file with the header
// "name,easting,northing,height[,orientation]" (see ReadPointFile for the
// format and the Failure it throws: NoInput, Io, or Data for a bad row) into `table`, orientations brought onto the circle. A station already
// in `table` is a bad row.
void LoadStationFile(const std::string& path, StationTable& table);

// LoadStationFile as a result: the Failure it would throw (its kind tells
// a bad row, Data, from a file that cannot be opened or read).
Expected<void> ReadStationFile(const std::string& path, StationTable& table);

// The station name of a record as UTF-8 (its bytes taken as Latin-1).
std::string StationName(const ImpPolData& record);

// The point name of a record as UTF-8.
std::string PointName(const ImpPolData& record);

// The point observed by `record` from `station`: bearing
// t = GonSumWrap(HorizAngle, orientation on the circle); Easting =
// E + HorizDist*sin t, Northing = N + HorizDist*cos t (clockwise from north);
// Height = H + InstHeight + VertDist - TargetHeight, plus the earth-curvature
// term of the horizontal distance when `curvature` is set.
PointCoordinates LocatePoint(const ImpPolData& record, const StationCoordinates& station,
                             bool curvature);

// One observation as the survey uses it: reduced to face 1 (a record whose
// zenith angle is above 200 gon has direction HorizAngle - 200 and the
// positive horizontal distance -HorizDist; its vertical component is the
// same in both faces), or the mean of a pointing read in both faces.
struct Sighting {
    double direction;     // horizontal direction, gon, 0 to below 400
    double zenith;        // zenith angle, gon, 0 to 200
    double horizDist;     // horizontal distance, positive for a measured distance
    double vertDist;      // vertical component, positive upwards
    double instHeight;
    double targetHeight;
    bool faceTwo;         // read in face 2 (false for a mean of both faces)
};

// The record's observation reduced to face 1. A face-1 record keeps its
// numbers (its direction brought onto the circle).
Sighting SightingOf(const ImpPolData& record);

// LocatePoint for a sighting: bearing GonSumWrap(direction, orientation),
// the height term `curvatureFactor` * D^2/(2R) (0 none, 1 curvature alone,
// 1 - K with refraction coefficient K). A face-1 sighting with factor 1
// gives the same doubles as LocatePoint with curvature.
PointCoordinates LocateSighting(const Sighting& sighting, const StationCoordinates& station,
                                double curvatureFactor);

// Coordinates for every record, unknown where its station has none; the
// names of those stations go to `unlocated`, each once, in record order.
std::vector<PointCoordinates> LocatePoints(const std::vector<ImpPolData>& records,
                                           const StationTable& stations, bool curvature,
                                           std::vector<std::string>& unlocated);

}  // namespace r326
