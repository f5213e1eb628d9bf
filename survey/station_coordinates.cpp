#include "station_coordinates.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "csv.h"
#include "survey_geometry.h"
#include "text_encoding.h"

namespace r326 {

namespace {

// Columns of a station file, in order; the orientation may be left out.
constexpr const char* kStationColumns[] = {"name", "easting", "northing", "height", "orientation"};
constexpr std::size_t kRequiredColumns = 4;
constexpr std::size_t kAllColumns = 5;
// Byte order mark that spreadsheets put at the start of a UTF-8 file.
constexpr const char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A finite decimal number making up the whole of `text` (blanks around it
// allowed).
bool ParseCoordinate(const std::string& text, double& value)
{
    std::string number = Trimmed(text);
    // from_chars takes a minus sign but not a plus sign.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.erase(0, 1);
    const char* end = number.data() + number.size();
    const std::from_chars_result parsed =
        std::from_chars(number.data(), end, value, std::chars_format::general);
    return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(value);
}

// Fills `station` from the value fields (easting, northing, height and
// perhaps orientation); on failure names the bad field in `error`.
bool ParseStationValues(const std::vector<std::string>& values, StationCoordinates& station,
                        std::string& error)
{
    double* targets[] = {&station.easting, &station.northing, &station.height,
                         &station.orientation};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!ParseCoordinate(values[i], *targets[i])) {
            error = std::string("the ") + kStationColumns[i + 1] + " '" + Trimmed(values[i]) +
                    "' is not a number";
            return false;
        }
    }
    return true;
}

bool AddStation(const std::string& name, const StationCoordinates& station, StationTable& table,
                std::string& error)
{
    if (name.empty()) {
        error = "the station name is empty";
        return false;
    }
    if (!table.emplace(name, station).second) {
        error = "station '" + name + "' is given twice";
        return false;
    }
    return true;
}

}  // namespace

bool AddStationOption(const std::string& option, StationTable& table, std::string& error)
{
    const std::size_t equals = option.rfind('=');
    if (equals == std::string::npos) {
        error = "--station takes NAME=E,N,H[,ORIENT], not '" + option + "'";
        return false;
    }
    std::vector<std::string> values;
    std::string splitError;
    SplitCsvLine(option.substr(equals + 1), values, splitError);
    if (values.size() < kRequiredColumns - 1 || values.size() > kAllColumns - 1) {
        error = "--station takes NAME=E,N,H[,ORIENT], not '" + option + "'";
        return false;
    }
    StationCoordinates station;
    std::string valueError;
    if (!ParseStationValues(values, station, valueError)) {
        error = "--station '" + option + "': " + valueError;
        return false;
    }
    return AddStation(option.substr(0, equals), station, table, error);
}

bool ReadStationFile(const std::string& path, StationTable& table, std::string& error,
                     bool& cannotOpen)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    cannotOpen = !file.is_open();
    if (cannotOpen) {
        error = "cannot open '" + path + "': " + (errno != 0 ? std::strerror(errno) : "cannot be read");
        return false;
    }
    auto fail = [&](std::size_t lineNumber, const std::string& reason) {
        error = "'" + path + "' line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };

    std::string line;
    std::size_t lineNumber = 0;
    bool haveHeader = false;
    std::size_t columns = 0;
    std::vector<std::string> fields;
    std::string reason;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNumber == 1 && line.compare(0, 3, kUtf8Bom) == 0) line.erase(0, 3);
        if (Trimmed(line).empty()) continue;
        if (!SplitCsvLine(line, fields, reason)) return fail(lineNumber, reason);

        if (!haveHeader) {
            columns = fields.size();
            bool matches = columns == kRequiredColumns || columns == kAllColumns;
            for (std::size_t i = 0; matches && i < columns; ++i)
                matches = Trimmed(fields[i]) == kStationColumns[i];
            if (!matches)
                return fail(lineNumber,
                            "the header must be name,easting,northing,height[,orientation]");
            haveHeader = true;
            continue;
        }
        if (fields.size() != columns)
            return fail(lineNumber, std::to_string(fields.size()) + " fields, the header has " +
                                        std::to_string(columns));
        StationCoordinates station;
        if (!ParseStationValues(std::vector<std::string>(fields.begin() + 1, fields.end()),
                                station, reason) ||
            !AddStation(Trimmed(fields[0]), station, table, reason))
            return fail(lineNumber, reason);
    }
    if (file.bad()) {
        error = "error reading '" + path + "'";
        return false;
    }
    if (!haveHeader) return fail(lineNumber, "no header name,easting,northing,height[,orientation]");
    return true;
}

std::string StationName(const ImpPolData& record)
{
    return FieldAsUtf8(record.StaName, sizeof record.StaName);
}

PointCoordinates LocatePoint(const ImpPolData& record, const StationCoordinates& station,
                             bool curvature)
{
    const double bearing = GonSumWrap(record.HorizAngle, station.orientation);
    // The offset from the station: a point due north at the horizontal
    // distance, turned about the station through the bearing.
    double offsetEast = 0.0;
    double offsetNorth = record.HorizDist;
    RotateAboutStation(0.0, 0.0, bearing, offsetEast, offsetNorth);

    PointCoordinates point;
    point.known = true;
    point.easting = station.easting + offsetEast;
    point.northing = station.northing + offsetNorth;
    point.height = station.height + record.InstHeight + record.VertDist - record.TargetHeight;
    if (curvature) point.height += CurvatureTerm(offsetEast, offsetNorth);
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
