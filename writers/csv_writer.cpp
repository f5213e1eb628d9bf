#include "writers/csv_writer.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "text/csv.h"
#include "text/shortest_number.h"
#include "text/text_encoding.h"
#include "writers/record_fields.h"

namespace r326 {

namespace {

// Room for one row: every text field at its longest, each byte two bytes of
// UTF-8 and each doubled as a quote, and every number at its longest.
constexpr std::size_t kCsvRowSize = 8192;
static_assert(kCsvRowSize <= OutputFile::kMaxRoom);
// Room for StaName and StaCode as CSV: each byte as two of UTF-8, doubled
// as a quote, the quotes and the comma.
constexpr std::size_t kCsvStationFieldsSize = 4 * (sizeof ImpPolData::StaName + sizeof ImpPolData::StaCode) + 8;
static_assert(std::string_view(kRecordFields[0].name) == "StaName" &&
              std::string_view(kRecordFields[1].name) == "StaCode" &&
              kRecordFields[1].offset + kRecordFields[1].size == 20);

char* WriteNumber(char* out, double value)
{
    return std::isfinite(value) ? WritePlainNumber(out, value) : out;
}

// The first byte beyond ASCII: from here on a Latin-1 byte takes two in UTF-8.
constexpr unsigned char kFirstNonAscii = 0x80;

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= kFirstNonAscii) return false;
    return true;
}

// Writes a text field at `out`, quoted when it must be: copied as it is
// when it needs neither quotes nor UTF-8 for a Latin-1 byte.
char* WriteText(char* out, std::string_view text)
{
    if (IsAscii(text) && !CsvNeedsQuotes(text)) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    char utf8[2 * sizeof ImpPolData::PtCodeLong];
    std::string quoted;
    AppendCsvField(quoted, std::string(utf8, WriteLatin1AsUtf8(utf8, text)));
    std::memcpy(out, quoted.data(), quoted.size());
    return out + quoted.size();
}

}  // namespace

std::string CsvColumnTypes(RecordColumns columns)
{
    columns = WrittenColumns(columns);
    std::string types;
    for (const RecordField& field : kRecordFields)
        types += field.kind == FieldKind::Text ? "\"String\"," : "\"Real\",";
    types += "\"String\"";  // the code
    if (columns.coordinates)
        for (std::size_t c = 0; c < kPointColumnCount; ++c) types += ",\"Real\"";
    if (columns.precision)
        for (std::size_t c = 0; c < kPrecisionColumnCount; ++c) types += ",\"Real\"";
    return types + "\n";
}

namespace {

// `path` with its extension ".csv" (in any case) replaced by `extension`;
// empty for a name without it.
std::string BesideCsv(const std::string& path, const char* extension)
{
    constexpr std::string_view kCsv = ".csv";
    if (path.size() <= kCsv.size()) return {};
    const std::string_view end = std::string_view(path).substr(path.size() - kCsv.size());
    for (std::size_t i = 0; i < kCsv.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kCsv[i]) return {};
    return path.substr(0, path.size() - kCsv.size()) + extension;
}

}  // namespace

std::string CsvtPathOf(const std::string& path) { return BesideCsv(path, ".csvt"); }

std::string PrjPathOf(const std::string& path) { return BesideCsv(path, ".prj"); }

CsvWriter::CsvWriter(OutputFile& out, RecordColumns columns)
    : out_(out), columns_(WrittenColumns(columns))
{
    std::string header;
    for (const RecordField& field : kRecordFields) {
        if (!header.empty()) header += ',';
        header += field.name;
    }
    header += std::string(",") + kCodeColumn;
    if (columns_.coordinates)
        for (const char* column : kPointColumns) header += std::string(",") + column;
    if (columns_.precision)
        for (const char* column : kPrecisionColumns) header += std::string(",") + column;
    header += '\n';
    out_.Append(header);
}

void CsvWriter::Write(const OutputRecord& output)
{
    const ImpPolData& record = output.record;
    if (!haveStation_ || std::memcmp(stationBytes_, &record, kStationBytes) != 0) {
        char text[kCsvStationFieldsSize];
        char* end = WriteText(text, FieldText(record, kRecordFields[0]));
        *end++ = ',';
        end = WriteText(end, FieldText(record, kRecordFields[1]));
        stationText_.assign(text, end);
        std::memcpy(stationBytes_, &record, kStationBytes);
        haveStation_ = true;
    }
    char* p = out_.Room(kCsvRowSize);
    std::memcpy(p, stationText_.data(), stationText_.size());
    p += stationText_.size();
    for (std::size_t f = 2; f < std::size(kRecordFields); ++f) {
        const RecordField& field = kRecordFields[f];
        *p++ = ',';
        p = field.kind == FieldKind::Text ? WriteText(p, FieldText(record, field))
                                          : WriteNumber(p, FieldNumber(record, field));
    }
    *p++ = ',';
    p = WriteText(p, output.code);
    if (columns_.coordinates) {
        for (std::size_t c = 0; c < kPointColumnCount; ++c) {
            *p++ = ',';
            if (output.point.known) p = WriteNumber(p, PointValue(output.point, c));
        }
    }
    if (columns_.precision) {
        for (std::size_t c = 0; c < kPrecisionColumnCount; ++c) {
            *p++ = ',';
            if (output.precision != nullptr) p = WriteNumber(p, PrecisionValue(*output.precision, c));
        }
    }
    *p++ = '\n';
    out_.Wrote(p);
}

void CsvWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
