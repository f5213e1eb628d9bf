#pragma once
// Control points: points of known coordinates, from a CSV file with the
// header "name,easting,northing,height". A station of that name takes its
// coordinates from the file; an observation of one orients a station or
// measures a traverse's misclosure.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "survey/station_coordinates.h"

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

// A disagreement about a known point, found on `line` of `file`: the row
// of the control point concerned (1-based).
struct ControlConflict {
    std::string file;
    std::size_t line;
    std::string text;  // names the point, both coordinates and which are used
};

// Where a control point was read: its file and line.
struct ControlRow {
    std::string file;
    std::size_t line;
};
using ControlRows = std::map<std::string, ControlRow>;

// Reads the control files in order into `table`, and the row each point
// was taken from into `rows`. A name that an earlier file gives with
// exactly the same coordinates is no conflict; with other coordinates the
// first file's are kept and a conflict names the later row. A name given
// twice in one file is a bad row, as in LoadControlFile. Throws as
// LoadControlFile.
void LoadControlFiles(const std::vector<std::string>& paths, ControlTable& table,
                      ControlRows& rows, std::vector<ControlConflict>& conflicts);

// Stations (given on the command line or in station files) under the name
// of a control point at other coordinates (exactly equal ones are no
// conflict): the station's coordinates are used. Each conflict names the
// control point's row in `rows`.
std::vector<ControlConflict> StationControlConflicts(const StationTable& stations,
                                                     const ControlTable& control,
                                                     const ControlRows& rows);

}  // namespace r326
