#pragma once
// Station coordinates given by the surveyor, and the coordinates of the
// points observed from them.

#include <map>
#include <string>
#include <vector>

#include "imp_pol_data.h"
#include "point_coordinates.h"

namespace r326 {

struct StationCoordinates {
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
    double orientation = 0.0;  // gon, added to every horizontal angle
};

// Stations by name (UTF-8, as in the outputs).
using StationTable = std::map<std::string, StationCoordinates>;

// Parses "NAME=E,N,H[,ORIENT]" into `table`. On a malformed option, or a name
// given before, returns false with the reason in `error`.
bool AddStationOption(const std::string& option, StationTable& table, std::string& error);

// Reads a CSV station file with the header
// "name,easting,northing,height[,orientation]" (RFC 4180 quoting, CR LF or
// LF line ends, blank lines skipped) into `table`. On failure returns false
// with "'PATH' line N: reason" (or "cannot open 'PATH': reason") in
// `error`; `cannotOpen` tells the two apart.
bool ReadStationFile(const std::string& path, StationTable& table, std::string& error,
                     bool& cannotOpen);

// The station name of a record as UTF-8 (its bytes taken as Latin-1).
std::string StationName(const ImpPolData& record);

// The point observed by `record` from `station`: bearing
// t = GonSumWrap(HorizAngle, orientation); Easting = E + HorizDist*sin t,
// Northing = N + HorizDist*cos t (clockwise from north);
// Height = H + InstHeight + VertDist - TargetHeight, plus the earth-curvature
// term of the horizontal distance when `curvature` is set.
PointCoordinates LocatePoint(const ImpPolData& record, const StationCoordinates& station,
                             bool curvature);

// Coordinates for every record, unknown where its station has none; the
// names of those stations go to `unlocated`, each once, in record order.
std::vector<PointCoordinates> LocatePoints(const std::vector<ImpPolData>& records,
                                           const StationTable& stations, bool curvature,
                                           std::vector<std::string>& unlocated);

}  // namespace r326
