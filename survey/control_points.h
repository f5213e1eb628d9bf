#pragma once
// Control points: points of known coordinates, from a CSV file with the
// header "name,easting,northing,height". A station of that name takes its
// coordinates from the file; an observation of one orients a station or
// measures a traverse's misclosure.

#include <map>
#include <string>

namespace r326 {

// Coordinates of a known point, in the unit of the data.
struct ControlPoint {
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
};

// Control points by name (UTF-8, as in the outputs).
using ControlTable = std::map<std::string, ControlPoint>;

// Reads a control-point file into `table`, with the same format, messages
// and Failure kinds as a station file (NoInput, Io when it cannot be read,
// Data for a bad row). A name already in `table` is a bad row.
void LoadControlFile(const std::string& path, ControlTable& table);

}  // namespace r326
