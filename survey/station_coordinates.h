#pragma once
// Station coordinates given by the surveyor, and the coordinates of the
// points observed from them.

#include <map>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/point_coordinates.h"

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

// What AddStationText found wrong with a station text.
enum class StationTextFault {
    None,       // added
    Malformed,  // not NAME=E,N,H[,ORIENT]
    BadValue,   // a value that is not a finite number (reason says which)
    NotAdded,   // an empty name, or a name given before (reason says which)
};
struct StationTextResult {
    StationTextFault fault;
    std::string reason;  // empty for None and Malformed
};

// Adds the station of "NAME=E,N,H[,ORIENT]" to `table`, the orientation
// brought onto the circle; `table` is unchanged unless the fault is None.
StationTextResult AddStationText(const std::string& text, StationTable& table);

// Reads a station file with the header
// "name,easting,northing,height[,orientation]" (see ReadPointFile for the
// format and the Failure it throws: NoInput, Io, or Data for a bad row) into `table`, orientations brought onto the circle. A station already
// in `table` is a bad row.
void LoadStationFile(const std::string& path, StationTable& table);

// LoadStationFile as a result: false with the message in `error`;
// `cannotOpen` is false for a bad row and true when the file cannot be
// opened or read.
bool ReadStationFile(const std::string& path, StationTable& table, std::string& error,
                     bool& cannotOpen);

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
