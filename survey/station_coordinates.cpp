/*
 * Fills a table of named stations from option texts and station files, and turns polar records
 * into coordinates with it. Both sources go through the same column layout and FromRow, then
 * AddStation, so names are checked in one place. LocatePoints looks each record's station up by
 * its UTF-8 name and passes it through LocatePoint to LocateSighting, where the geometry is done.
 * The table must therefore be filled before records are located.
 */
#include "survey/station_coordinates.h"

#include <cmath>
#include <set>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "survey/face_reduction.h"
#include "survey/point_file.h"
#include "text/csv.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Columns of a station file, in order; the orientation may be left out.
constexpr const char* kStationColumns[] = {"name", "easting", "northing", "height", "orientation"};
// 4 and 5 count the name column; a row's values leave it out, hence 3 or 4 of them in FromRow and
// ParseStationText.
constexpr PointFileLayout kStationLayout = {kStationColumns, 4, 5, "station"};
// The value fields of a station text: easting, northing, height and perhaps
// the orientation.
constexpr std::size_t kOptionValuesRequired = 3;
constexpr std::size_t kOptionValuesAll = 4;

StationCoordinates FromRow(const PointFileRow& row)
{
    StationCoordinates station;
    station.easting = row.values[0];
    station.northing = row.values[1];
    station.height = row.values[2];
    // LocateSighting adds the orientation without looking at this flag, so a caller to whom a
    // missing orientation matters has to test it.
    station.hasOrientation = row.count == kOptionValuesAll;
    if (station.hasOrientation) station.orientation = OrientationOnCircle(row.values[3]);
    return station;
}

}  // namespace

double OrientationOnCircle(double gon)
{
    // fmod keeps the sign of its argument: 450 gives 50, -50 stays -50 and is lifted to 350, and
    // -400 gives -0.0, which the last test turns into plain zero. NaN passes through unchanged.
    double onCircle = std::fmod(gon, kFullCircleGon);
    if (onCircle < 0.0) onCircle += kFullCircleGon;
    // A tiny negative value lifted by a circle rounds to the full circle.
    if (onCircle >= kFullCircleGon || onCircle == 0.0) onCircle = 0.0;
    return onCircle;
}

Expected<NamedStation> ParseStationText(const std::string& text)
{
    // The last '=' splits the text, so a name may itself contain one: "A=B=1,2,3" names the
    // station "A=B". An empty name gets through here and is refused by AddStation.
    const std::size_t equals = text.rfind('=');
    const Failure malformed{ErrorKind::Usage, "'" + text + "' is not NAME=E,N,H[,ORIENT]"};
    if (equals == std::string::npos) return malformed;
    const Expected<std::vector<std::string>> values = SplitCsvLine(text.substr(equals + 1));
    if (!values || values->size() < kOptionValuesRequired || values->size() > kOptionValuesAll)
        return malformed;
    PointFileRow row;
    if (const Expected<void> parsed = ParsePointValues(*values, kStationLayout, row); !parsed)
        return parsed.Error();
    return NamedStation{text.substr(0, equals), FromRow(row)};
}

Expected<void> AddStation(const NamedStation& station, StationTable& table)
{
    if (station.name.empty()) return Failure{ErrorKind::Data, "the station name is empty"};
    // emplace leaves an existing entry alone, so on a duplicate the first station's coordinates
    // stay.
    if (!table.emplace(station.name, station.coordinates).second)
        return Failure{ErrorKind::Data, "station '" + station.name + "' is given twice"};
    return {};
}

Expected<void> AddStationText(const std::string& text, StationTable& table)
{
    const Expected<NamedStation> station = ParseStationText(text);
    if (!station) return station.Error();
    return AddStation(*station, table);
}

void LoadStationFile(const std::string& path, StationTable& table)
{
    // Rows go straight into the caller's table: names already there count as duplicates, and rows
    // added before a failure remain.
    ReadPointFile(path, kStationLayout, [&table](const PointFileRow& row) {
        return AddStation(NamedStation{row.name, FromRow(row)}, table);
    });
}

Expected<void> ReadStationFile(const std::string& path, StationTable& table)
{
    // Only a Failure becomes a returned error; other exceptions still reach the caller.
    try {
        LoadStationFile(path, table);
        return {};
    } catch (const Failure& failure) {
        return failure;
    }
}

std::string StationName(const ImpPolData& record)
{
    return Latin1AsUtf8(FieldBytes(record.StaName));
}

std::string PointName(const ImpPolData& record)
{
    return Latin1AsUtf8(FieldBytes(record.PtName));
}

PointCoordinates LocatePoint(const ImpPolData& record, const StationCoordinates& station,
                             bool curvature)
{
    const Sighting sighting = {record.HorizAngle, record.ZenithAngle, record.HorizDist,
                               record.VertDist,   record.InstHeight,  record.TargetHeight,
                               false};
    return LocateSighting(sighting, station, curvature ? 1.0 : 0.0);
}

Sighting SightingOf(const ImpPolData& record)
{
    // A distance negated along with a half-circle turn of the direction marks the same point: 250
    // gon at -30 m is 50 gon at 30 m. Hence the sign change on face two.
    const FaceOneReading face = ReducedToFaceOne(record.HorizAngle, record.ZenithAngle);
    return {face.direction,   face.zenith,       face.faceTwo ? -record.HorizDist : record.HorizDist,
            record.VertDist,  record.InstHeight, record.TargetHeight,
            face.faceTwo};
}

PointCoordinates LocateSighting(const Sighting& sighting, const StationCoordinates& station,
                                double curvatureFactor)
{
    const double bearing = GonSumWrap(sighting.direction, OrientationOnCircle(station.orientation));
    // The offset from the station: a point due north at the horizontal
    // distance, turned about the station through the bearing.
    double offsetEast = 0.0;
    double offsetNorth = sighting.horizDist;
    // Turning about (0, 0) keeps large grid coordinates out of the rotation; the station is added
    // afterwards. At bearing 100 gon, 30 m north becomes 30 m east.
    RotateAboutStation(0.0, 0.0, bearing, offsetEast, offsetNorth);

    PointCoordinates point;
    point.known = true;
    point.easting = station.easting + offsetEast;
    point.northing = station.northing + offsetNorth;
    // For example, 100 + 1.5 + 2.0 - 1.3 gives 102.2.
    point.height = station.height + sighting.instHeight + sighting.vertDist - sighting.targetHeight;
    if (curvatureFactor != 0.0) point.height += curvatureFactor * CurvatureTerm(offsetEast, offsetNorth);
    return point;
}

std::vector<PointCoordinates> LocatePoints(const std::vector<ImpPolData>& records,
                                           const StationTable& stations, bool curvature,
                                           std::vector<std::string>& unlocated)
{
    std::vector<PointCoordinates> points;
    points.reserve(records.size());
    std::set<std::string> reported;
    for (const ImpPolData& record : records) {
        const std::string name = StationName(record);
        const auto station = stations.find(name);
        if (station == stations.end()) {
            // An empty point holds the place, so points[i] still belongs to records[i].
            points.emplace_back();
            // The set lets a name be listed once per call, in order of first appearance; names
            // already in `unlocated` are not checked.
            if (reported.insert(name).second) unlocated.push_back(name);
        } else {
            points.push_back(LocatePoint(record, station->second, curvature));
        }
    }
    return points;
}

}  // namespace r326
