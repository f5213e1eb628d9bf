#include "writers/pnezd_writer.h"

#include <cmath>
#include <string>

#include "survey/point_coordinates.h"
#include "text/csv.h"
#include "text/shortest_number.h"
#include "text/text_encoding.h"
#include "writers/record_fields.h"

namespace r326 {

namespace {

void AppendText(std::string& line, std::string_view bytes)
{
    std::string utf8;
    for (const char byte : bytes) AppendLatin1AsUtf8(utf8, static_cast<unsigned char>(byte));
    AppendCsvField(line, utf8);
}

void AppendNumber(std::string& line, double value)
{
    char text[kPlainNumberSize];
    line.append(text, WritePlainNumber(text, value));
}

}  // namespace

void PnezdWriter::Write(const OutputRecord& output)
{
    const PointCoordinates& point = output.point;
    if (!HasFiniteCoordinates(point)) {
        ++skipped_;
        return;
    }
    const RecordField& ptName = kRecordFields[2];
    static_assert(std::string_view(kRecordFields[2].name) == "PtName");
    std::string line;
    AppendText(line, FieldText(output.record, ptName));
    line += ',';
    AppendNumber(line, point.northing);
    line += ',';
    AppendNumber(line, point.easting);
    line += ',';
    AppendNumber(line, point.height);
    line += ',';
    AppendText(line, output.code);
    line += '\n';
    out_.Append(line);
}

void PnezdWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
