#include "writers/table_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "text/text_encoding.h"
#include "writers/record_fields.h"

namespace r326 {

namespace {

// Decimals of the numbers: 0.1 mm, or 1 cc of a gon.
constexpr int kTableDecimals = 4;
// Columns of a number: room for 9,999,999.9999 with its sign.
constexpr std::size_t kNumberWidth = 12;
// Blanks between two columns.
constexpr std::size_t kColumnGap = 2;
// Room for one number with kTableDecimals decimals (309 digits before).
constexpr std::size_t kTableNumberSize = 320;
// Room for one row: every text at its longest with each byte escaped, every
// number at its longest, the padding and the gaps.
constexpr std::size_t kTableRowSize = 8192;
static_assert(kTableRowSize <= OutputFile::kMaxRoom);

// Columns of a standard deviation: its header, SdNorthing, is the widest.
constexpr std::size_t kSdWidth = 10;
// Columns of the Code column; a longer code pushes the rest of its row along.
constexpr std::size_t kCodeWidth = 8;

// The record field shown last: it is the widest by far.
constexpr std::size_t kLastField = 14;  // PtCodeLong
static_assert(std::string_view(kRecordFields[kLastField].name) == "PtCodeLong");

// Columns a field takes: its header, or its longest value if wider.
std::size_t ColumnWidth(const RecordField& field)
{
    const std::size_t value = field.kind == FieldKind::Text ? field.size - 1 : kNumberWidth;
    return std::max(std::strlen(field.name), value);
}

char* Pad(char* out, std::size_t blanks)
{
    std::memset(out, ' ', blanks);
    return out + blanks;
}

// A text cell, left-aligned in `width` columns.
char* WriteTextCell(char* out, std::string_view bytes, std::size_t width)
{
    std::size_t columns = 0;
    out = WriteLatin1ForTerminal(out, bytes, columns);
    return columns < width ? Pad(out, width - columns) : out;
}

// A number cell, right-aligned in `width` columns; blank when `shown` is
// false.
char* WriteNumberCell(char* out, double value, bool shown, std::size_t width)
{
    char text[kTableNumberSize];
    char* end = text;
    if (shown)
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kTableDecimals)
                  .ptr;
    const auto length = static_cast<std::size_t>(end - text);
    if (length < width) out = Pad(out, width - length);
    std::memcpy(out, text, length);
    return out + length;
}

// Ends a row: no blanks before its line feed.
char* EndRow(char* rowStart, char* out)
{
    while (out > rowStart && out[-1] == ' ') --out;
    *out++ = '\n';
    return out;
}

}  // namespace

TableWriter::TableWriter(OutputFile& out, RecordColumns columns)
    : out_(out), columns_(WrittenColumns(columns))
{
    std::string header;
    auto addColumn = [&header](const char* name, std::size_t width, bool right) {
        if (!header.empty()) header.append(kColumnGap, ' ');
        const std::size_t blanks = width - std::strlen(name);
        if (right) header.append(blanks, ' ');
        header += name;
        if (!right) header.append(blanks, ' ');
    };
    for (const RecordField& field : kRecordFields)
        if (field.inTable && &field != &kRecordFields[kLastField])
            addColumn(field.name, ColumnWidth(field), field.kind == FieldKind::Number);
    if (columns_.coordinates)
        for (const char* name : kPointColumns) addColumn(name, kNumberWidth, true);
    if (columns_.precision)
        for (const char* name : kPrecisionColumns) addColumn(name, kSdWidth, true);
    addColumn(kCodeColumn, kCodeWidth, false);
    addColumn(kRecordFields[kLastField].name, ColumnWidth(kRecordFields[kLastField]), false);
    while (!header.empty() && header.back() == ' ') header.pop_back();
    header += '\n';
    out_.Append(header);
}

void TableWriter::Write(const OutputRecord& output)
{
    const ImpPolData& record = output.record;
    char* const row = out_.Room(kTableRowSize);
    char* p = row;
    for (const RecordField& field : kRecordFields) {
        if (!field.inTable || &field == &kRecordFields[kLastField]) continue;
        if (p != row) p = Pad(p, kColumnGap);
        p = field.kind == FieldKind::Text
                ? WriteTextCell(p, FieldText(record, field), ColumnWidth(field))
                : WriteNumberCell(p, FieldNumber(record, field), true, ColumnWidth(field));
    }
    if (columns_.coordinates) {
        for (std::size_t c = 0; c < kPointColumnCount; ++c) {
            p = Pad(p, kColumnGap);
            const double value = PointValue(output.point, c);
            p = WriteNumberCell(p, value, output.point.known && std::isfinite(value), kNumberWidth);
        }
    }
    if (columns_.precision) {
        for (std::size_t c = 0; c < kPrecisionColumnCount; ++c) {
            const double sd = output.precision != nullptr ? PrecisionValue(*output.precision, c) : 0.0;
            p = Pad(p, kColumnGap);
            p = WriteNumberCell(p, sd, output.precision != nullptr && std::isfinite(sd), kSdWidth);
        }
    }
    p = Pad(p, kColumnGap);
    p = WriteTextCell(p, output.code, kCodeWidth);
    p = Pad(p, kColumnGap);
    p = WriteTextCell(p, FieldText(record, kRecordFields[kLastField]), 0);
    out_.Wrote(EndRow(row, p));
}

void TableWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
