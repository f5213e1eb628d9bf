/*
 * Reads known points from CSV files into a table keyed by name and reports where two sources
 * disagree about one. Reading several files also records the file and line each point came from,
 * so that a later file can be compared with the first and a message can point at the row. The
 * comparison with the stations works on the filled table and rows, so it belongs after the
 * loading. Disagreements are returned as text for the caller, while a bad row stops the reading
 * with a Failure.
 */
#include "survey/control_points.h"

#include "survey/point_file.h"
#include "text/error_kind.h"
#include "text/formatted_number.h"

namespace r326 {

namespace {

constexpr const char* kControlColumns[] = {"name", "easting", "northing", "height"};
constexpr PointFileLayout kControlLayout = {kControlColumns, 4, 4, "control point"};

// Coordinates to the millimetre, as people compare them.
constexpr const char* kMetres = "%.3f";

// "E,N,H" to the millimetre.
std::string Coordinates(double easting, double northing, double height)
{
    return Formatted(kMetres, easting) + "," + Formatted(kMetres, northing) + "," +
           Formatted(kMetres, height);
}

// A control point named twice in one file.
Failure GivenTwice(const std::string& name)
{
    return Failure{ErrorKind::Data, "control point '" + name + "' is given twice"};
}

// Exact comparison without a tolerance: heights of 100.0 and 100.0004 are different places.
bool SamePlace(const ControlPoint& a, double easting, double northing, double height)
{
    return a.easting == easting && a.northing == northing && a.height == height;
}

}  // namespace

void LoadControlFile(const std::string& path, ControlTable& table)
{
    ReadPointFile(path, kControlLayout, [&table](const PointFileRow& row) -> Expected<void> {
        const ControlPoint point = {row.values[0], row.values[1], row.values[2]};
        // emplace leaves an existing entry alone and reports false, so one lookup both adds the
        // point and finds a repeated name, whether it came from this file or was in the table
        // before.
        if (!table.emplace(row.name, point).second) return GivenTwice(row.name);
        return {};
    });
}

// On entry every name in `table` needs its row in `rows`, as is the case when both start empty.
// Conflicts are appended to what `conflicts` already holds.
void LoadControlFiles(const std::vector<std::string>& paths, ControlTable& table,
                      ControlRows& rows, std::vector<ControlConflict>& conflicts)
{
    for (const std::string& path : paths) {
        ReadPointFile(path, kControlLayout, [&](const PointFileRow& row) -> Expected<void> {
            const ControlPoint point = {row.values[0], row.values[1], row.values[2]};
            const auto earlier = table.find(row.name);
            if (earlier == table.end()) {
                table.emplace(row.name, point);
                // Written together with the table entry; the lookup of the first row below relies
                // on the two maps holding the same names, and at() throws when a row is missing.
                rows[row.name] = {path, row.line};
                return {};
            }
            const ControlRow& first = rows.at(row.name);
            // Files are told apart by the path as written, and this check comes before the
            // coordinates are compared: a repeat within one file is refused even when its values
            // are equal.
            if (first.file == path) return GivenTwice(row.name);
            // The table is not changed here, so a third file is compared with the first one's
            // coordinates too, not with the second's.
            if (!SamePlace(earlier->second, point.easting, point.northing, point.height))
                conflicts.push_back(
                    {path, row.line,
                     "control point '" + row.name + "' is " +
                         Coordinates(point.easting, point.northing, point.height) + " here but " +
                         Coordinates(earlier->second.easting, earlier->second.northing,
                                     earlier->second.height) +
                         " in '" + first.file + "' line " + std::to_string(first.line) +
                         "; the first is used"});
            return {};
        });
    }
}

std::vector<ControlConflict> StationControlConflicts(const StationTable& stations,
                                                     const ControlTable& control,
                                                     const ControlRows& rows)
{
    std::vector<ControlConflict> conflicts;
    for (const auto& [name, station] : stations) {
        const auto point = control.find(name);
        if (point == control.end() ||
            SamePlace(point->second, station.easting, station.northing, station.height))
            continue;
        const auto row = rows.find(name);
        conflicts.push_back(
            {row != rows.end() ? row->second.file : std::string(),
             row != rows.end() ? row->second.line : 0,
             "control point '" + name + "' is " +
                 Coordinates(point->second.easting, point->second.northing, point->second.height) +
                 " but station '" + name + "' is given as " +
                 Coordinates(station.easting, station.northing, station.height) +
                 "; the station's coordinates are used"});
    }
    return conflicts;
}

}  // namespace r326
