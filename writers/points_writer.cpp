/*
 * Writes a header row from BeginPoints, then one row for each AddPoint, and closes the output in
 * Finish. The precision flag set at construction decides the width of header and rows alike, so
 * both have 7 or 13 columns. Both are built in the same member buffer, which is refilled on each
 * call.
 */
#include "writers/points_writer.h"

namespace r326 {

namespace {

// Names, types and the order of appends in AddPoint must change together; nothing checks them
// against each other.
constexpr const char* kHeader = "Name,Code,Easting,Northing,Height,Determinations,SpreadMm";
constexpr const char* kPrecisionHeader = ",SdEasting,SdNorthing,SdHeight,SemiMajor,SemiMinor,Bearing";
constexpr const char* kTypes = "\"String\",\"String\",\"Real\",\"Real\",\"Real\",\"Integer\",\"Real\"";
constexpr const char* kPrecisionTypes = ",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\",\"Real\"";

constexpr int kSpreadDecimals = 1;     // mm: 0.1 mm
constexpr int kPrecisionDecimals = 5;  // m: 0.01 mm
constexpr int kBearingDecimals = 4;    // gon: 0.1 mgon

}  // namespace

std::string PointsColumnTypes(bool precision)
{
    return std::string(kTypes) + (precision ? kPrecisionTypes : "") + "\n";
}

PointsWriter::PointsWriter(OutputFile& out, bool precision, int decimals)
    : out_(out), precision_(precision), decimals_(decimals)
{
}

void PointsWriter::BeginPoints()
{
    std::string& line = line_;
    line = kHeader;
    if (precision_) line += kPrecisionHeader;
    line += '\n';
    out_.Append(line);
}

void PointsWriter::AddPoint(const JobPoint& p)
{
    std::string& line = line_;
    line.clear();
    AppendPointText(line, p.name);
    line += ',';
    AppendPointText(line, p.code);
    // Easting comes first here, unlike in the PNEZD list. The comma is written before the test, so
    // an unknown point still fills its three columns.
    for (const double value : {p.point.easting, p.point.northing, p.point.height}) {
        line += ',';
        if (p.point.known) AppendFixedDecimals(line, value, decimals_);
    }
    line += ',';
    line += std::to_string(p.determinations);
    line += ',';
    AppendFixedDecimals(line, p.spreadMm, kSpreadDecimals);
    // Tests the writer's flag, not the point's: a point without precision still gets its six
    // commas.
    if (precision_) {
        const JobPointPrecision& s = p.precision;
        for (const double value : {s.sdEasting, s.sdNorthing, s.sdHeight, s.semiMajor, s.semiMinor}) {
            line += ',';
            if (p.precise) AppendFixedDecimals(line, value, kPrecisionDecimals);
        }
        line += ',';
        if (p.precise) AppendFixedDecimals(line, s.bearing, kBearingDecimals);
    }
    line += '\n';
    out_.Append(line);
}

void PointsWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
