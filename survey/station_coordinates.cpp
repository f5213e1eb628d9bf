#include "survey/station_coordinates.h"

#include <cmath>
#include <set>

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
constexpr PointFileLayout kStationLayout = {kStationColumns, 4, 5, "station"};
// A full circle in gon.
constexpr double kGonCircle = 400.0;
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
    station.hasOrientation = row.count == kOptionValuesAll;
    if (station.hasOrientation) station.orientation = OrientationOnCircle(row.values[3]);
    return station;
}

// Adds the station; the reason it cannot, or an empty text.
std::string AddStation(const std::string& name, const StationCoordinates& station,
                       StationTable& table)
{
    if (name.empty()) return "the station name is empty";
    if (!table.emplace(name, station).second) return "station '" + name + "' is given twice";
    return std::string();
}

}  // namespace

double OrientationOnCircle(double gon)
{
    double onCircle = std::fmod(gon, kGonCircle);
    if (onCircle < 0.0) onCircle += kGonCircle;
    // A tiny negative value lifted by a circle rounds to the full circle.
    if (onCircle >= kGonCircle || onCircle == 0.0) onCircle = 0.0;
    return onCircle;
}

StationTextResult AddStationText(const std::string& text, StationTable& table)
{
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos) return {StationTextFault::Malformed, {}};
    std::vector<std::string> values;
    std::string reason;
    SplitCsvLine(text.substr(equals + 1), values, reason);
    if (values.size() < kOptionValuesRequired || values.size() > kOptionValuesAll)
        return {StationTextFault::Malformed, {}};
    PointFileRow row;
    if (!ParsePointValues(values, kStationLayout, row, reason))
        return {StationTextFault::BadValue, reason};
    reason = AddStation(text.substr(0, equals), FromRow(row), table);
    if (!reason.empty()) return {StationTextFault::NotAdded, reason};
    return {StationTextFault::None, {}};
}

void LoadStationFile(const std::string& path, StationTable& table)
{
    ReadPointFile(path, kStationLayout, [&table](const PointFileRow& row) {
        return AddStation(row.name, FromRow(row), table);
    });
}

bool ReadStationFile(const std::string& path, StationTable& table, std::string& error,
                     bool& cannotOpen)
{
    cannotOpen = false;
    try {
        LoadStationFile(path, table);
        return true;
    } catch (const Failure& failure) {
        error = failure.message;
        cannotOpen = failure.kind != ErrorKind::Data;
        return false;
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
    RotateAboutStation(0.0, 0.0, bearing, offsetEast, offsetNorth);

    PointCoordinates point;
    point.known = true;
    point.easting = station.easting + offsetEast;
    point.northing = station.northing + offsetNorth;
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
            points.emplace_back();
            if (reported.insert(name).second) unlocated.push_back(name);
        } else {
            points.push_back(LocatePoint(record, station->second, curvature));
        }
    }
    return points;
}

}  // namespace r326
