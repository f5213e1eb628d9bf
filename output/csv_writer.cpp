#include "csv_writer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "csv.h"
#include "record_fields.h"
#include "shortest_number.h"
#include "text_encoding.h"

namespace r326 {

namespace {

// Room for one row: every text field at its longest, each byte two bytes of
// UTF-8 and each doubled as a quote, and every number at its longest.
constexpr std::size_t kCsvRowSize = 8192;
static_assert(kCsvRowSize <= OutputFile::kMaxRoom);

char* WriteNumber(char* out, double value)
{
    return std::isfinite(value) ? WritePlainNumber(out, value) : out;
}

// The bytes a text field may hold and still be copied as it is: none that
// calls for quoting, and no byte of Latin-1 beyond ASCII.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int byte = 0; byte < 0x80; ++byte)
            plain[byte] = byte != ',' && byte != '"' && byte != '\r' && byte != '\n';
    }
};
constexpr PlainBytes kPlainBytes;

// Writes a text field at `out`, quoted when it must be.
char* WriteText(char* out, std::string_view text)
{
    bool plain = text.empty() || (text.front() != ' ' && text.back() != ' ');
    for (std::size_t i = 0; plain && i < text.size(); ++i)
        plain = kPlainBytes.plain[static_cast<unsigned char>(text[i])];
    if (plain) {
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

CsvWriter::CsvWriter(OutputFile& out, bool withPoints) : out_(out), withPoints_(withPoints)
{
    std::string header;
    for (const RecordField& field : kRecordFields) {
        if (!header.empty()) header += ',';
        header += field.name;
    }
    if (withPoints_)
        for (const char* column : kPointColumns) header += std::string(",") + column;
    header += '\n';
    out_.Append(header);
}

void CsvWriter::Write(const OutputRecord& output)
{
    const ImpPolData& record = output.record;
    char* p = out_.Room(kCsvRowSize);
    for (const RecordField& field : kRecordFields) {
        if (&field != kRecordFields) *p++ = ',';
        p = field.kind == FieldKind::Text ? WriteText(p, FieldText(record, field))
                                          : WriteNumber(p, FieldNumber(record, field));
    }
    if (withPoints_) {
        for (std::size_t c = 0; c < kPointColumnCount; ++c) {
            *p++ = ',';
            if (output.point.known) p = WriteNumber(p, PointValue(output.point, c));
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
