/*
 * Turns records into JSON Lines, CSV or an aligned table, all driven by one list of field
 * descriptions that holds each field's name, kind and place in the struct. The formatters walk
 * that list, read the fields as raw bytes through shared helpers and append rows to the
 * TextOutput's buffer, where EndRow passes a full chunk on to the file. Point coordinates are
 * matched to records by index. What is still buffered after the last row reaches the file only
 * through Finish.
 */
#include "record_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "csv.h"
#include "shortest_number.h"
#include "text_encoding.h"

namespace r326 {

namespace {

enum class FieldKind { Text, Number };

struct FieldInfo {
    const char* name;
    FieldKind kind;
    // Byte offset of the member in ImpPolData, so that text arrays of different lengths and
    // doubles can share one list.
    std::size_t offset;
    // Capacity of the member, which bounds the read of a text that fills it without a terminating
    // zero.
    std::size_t size;
    bool inTable;  // shown by the table (the never-set texts are not)
};

// The member's own name becomes the CSV heading, table heading and JSON key, so renaming a member
// changes the output.
#define R326_TEXT(field, inTable) \
    { #field, FieldKind::Text, offsetof(ImpPolData, field), sizeof(ImpPolData::field), inTable }
// The member must be a double, because NumberValue copies sizeof(double) bytes from its offset.
#define R326_NUMBER(field) \
    { #field, FieldKind::Number, offsetof(ImpPolData, field), sizeof(double), true }

// The fifteen fields in record order.
constexpr FieldInfo kFields[] = {
    R326_TEXT(StaName, true),     R326_TEXT(StaCode, true),   R326_TEXT(PtName, true),
    R326_TEXT(PtCode, true),      R326_NUMBER(InstHeight),    R326_NUMBER(TargetHeight),
    R326_NUMBER(SlopeDist),       R326_NUMBER(ZenithAngle),   R326_NUMBER(HorizDist),
    R326_NUMBER(HorizAngle),      R326_NUMBER(VertDist),      R326_TEXT(Text3, false),
    R326_TEXT(Text100, false),    R326_TEXT(Text16, false),   R326_TEXT(PtCodeLong, true),
};

#undef R326_TEXT
#undef R326_NUMBER

// The coordinate columns that follow the fields when points are located.
constexpr const char* kPointColumns[] = {"Easting", "Northing", "Height"};
// Must equal the length of kPointColumns: headings loop over the array, while the values loop up
// to this count.
constexpr std::size_t kPointColumnCount = 3;

// Decimals of the numbers in the table: 0.1 mm, or 1 cc of a gon.
constexpr int kTableDecimals = 4;
// Room for any double with kTableDecimals decimals (up to 309 digits before).
constexpr std::size_t kTableNumberSize = 320;

const char* FieldBytes(const ImpPolData& record, const FieldInfo& field)
{
    return reinterpret_cast<const char*>(&record) + field.offset;
}

std::string TextValue(const ImpPolData& record, const FieldInfo& field)
{
    return FieldAsUtf8(FieldBytes(record, field), field.size);
}

double NumberValue(const ImpPolData& record, const FieldInfo& field)
{
    double value = 0.0;
    // Copying the bytes avoids reading a double through a char pointer cast, which would break
    // aliasing rules.
    std::memcpy(&value, FieldBytes(record, field), sizeof value);
    return value;
}

double PointValue(const PointCoordinates& point, std::size_t column)
{
    // Same order as kPointColumns, since a column index picks both the heading and the value.
    const double values[kPointColumnCount] = {point.easting, point.northing, point.height};
    return values[column];
}

// Writes the shortest text that reads back as `value` at `out`; nothing
// when it is not finite. Returns the end of the text.
char* WriteFiniteNumber(char* out, double value)
{
    // Callers rely on the unmoved pointer: CSV gets an empty field from it, and JSON detects it to
    // write null.
    return std::isfinite(value) ? WriteShortestNumber(out, value) : out;
}

// Room for one CSV row: every text field at its longest, each byte two
// bytes of UTF-8 and each doubled as a quote, every number at its longest.
constexpr std::size_t kCsvRowSize = 4096;

// Writes a text field as a CSV field at `out`, its bytes taken as Latin-1
// and written as UTF-8; quoted when it holds a comma, a quote, a CR or a LF,
// or starts or ends with a blank. Returns the end of the field.
char* WriteCsvText(char* out, const ImpPolData& record, const FieldInfo& field)
{
    const char* text = FieldBytes(record, field);
    const std::size_t length = strnlen(text, field.size);
    // The length test comes first so that an empty text never reads text[length - 1].
    bool plain = length == 0 || (text[0] != ' ' && text[length - 1] != ' ');
    for (std::size_t i = 0; plain && i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // A byte from 0x80 up needs no quotes but grows to two bytes in UTF-8, so it cannot be
        // copied as it is.
        plain = byte != ',' && byte != '"' && byte != '\r' && byte != '\n' && byte < 0x80;
    }
    if (plain) {
        std::memcpy(out, text, length);
        return out + length;
    }
    std::string quoted;
    AppendCsvField(quoted, FieldAsUtf8(text, field.size));
    std::memcpy(out, quoted.data(), quoted.size());
    return out + quoted.size();
}

void AppendJsonString(std::string& out, const std::string& utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        // Plain char may be signed; without the cast, UTF-8 bytes would turn negative and count as
        // control characters below.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double value)
{
    char text[kShortestNumberSize];
    char* end = WriteFiniteNumber(text, value);
    // A finite number writes at least one character, so an empty text means NaN or infinity, which
    // JSON cannot express.
    if (end == text)
        out += "null";
    else
        out.append(text, end);
}

void AppendJsonKey(std::string& out, const char* name, bool first)
{
    if (!first) out += ',';
    out += '"';
    // Written without escaping, so names must hold no quote, backslash or control character.
    out += name;
    out += "\":";
}

// A text cell of the table: control characters shown as '.'.
std::string TableText(const ImpPolData& record, const FieldInfo& field)
{
    std::string cell = TextValue(record, field);
    for (char& c : cell)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
    return cell;
}

std::string TableNumber(double value)
{
    char text[kTableNumberSize];
    // Rounds to four decimals, so 12.34567 gives 12.3457. Values that are not finite appear as
    // snprintf spells them, not as blanks.
    std::snprintf(text, sizeof text, "%.*f", kTableDecimals, value);
    return text;
}

// Width of a cell on the screen: one column per character, not per byte.
std::size_t DisplayWidth(const std::string& cell)
{
    return static_cast<std::size_t>(std::count_if(cell.begin(), cell.end(), [](char c) {
        // Skips UTF-8 continuation bytes (binary 10xxxxxx): 0xC3 0xA9 counts once, for 0xC3.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void AppendPadded(std::string& out, const std::string& cell, std::size_t width, bool right)
{
    // The width must be at least the cell's own, or the unsigned subtraction wraps to a huge
    // count; FormatTable takes the maximum over the column first.
    const std::string padding(width - DisplayWidth(cell), ' ');
    out += right ? padding + cell : cell + padding;
}

}  // namespace

void TextOutput::Flush()
{
    // Without a file the text must stay, as the buffer is then the result.
    if (file_ == nullptr || buffer_.empty()) return;
    // A short write is remembered until Finish reports it; the buffer is cleared regardless, so
    // nothing is written twice.
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) ok_ = false;
    buffer_.clear();
}

void FormatJsonLines(const std::vector<ImpPolData>& records, PointColumn points,
                     TextOutput& output)
{
    // Stays valid across EndRow, because Flush empties this same string instead of replacing it.
    std::string& out = output.Text();
    for (std::size_t r = 0; r < records.size(); ++r) {
        const ImpPolData& record = records[r];
        out += '{';
        bool first = true;
        for (const FieldInfo& field : kFields) {
            AppendJsonKey(out, field.name, first);
            first = false;
            if (field.kind == FieldKind::Text)
                AppendJsonString(out, TextValue(record, field));
            else
                AppendJsonNumber(out, NumberValue(record, field));
        }
        if (points) {
            // Not range-checked: the vector needs an entry for each record, in the same order.
            const PointCoordinates& point = (*points)[r];
            for (std::size_t c = 0; c < kPointColumnCount; ++c) {
                AppendJsonKey(out, kPointColumns[c], false);
                if (point.known)
                    AppendJsonNumber(out, PointValue(point, c));
                else
                    out += "null";
            }
        }
        out += "}\n";
        output.EndRow();
    }
}

void FormatCsv(const std::vector<ImpPolData>& records, PointColumn points, TextOutput& output)
{
    std::string& out = output.Text();
    bool first = true;
    for (const FieldInfo& field : kFields) {
        if (!first) out += ',';
        first = false;
        out += field.name;
    }
    if (points)
        for (const char* column : kPointColumns) out += std::string(",") + column;
    out += '\n';

    // The writers get no limit, so kCsvRowSize must cover the longest row; recheck it when a field
    // is added or enlarged.
    char row[kCsvRowSize];
    for (std::size_t r = 0; r < records.size(); ++r) {
        const ImpPolData& record = records[r];
        char* p = row;
        for (const FieldInfo& field : kFields) {
            // Comparing addresses finds the first field, as the loop variable refers into kFields
            // itself.
            if (&field != kFields) *p++ = ',';
            p = field.kind == FieldKind::Text ? WriteCsvText(p, record, field)
                                              : WriteFiniteNumber(p, NumberValue(record, field));
        }
        if (points) {
            const PointCoordinates& point = (*points)[r];
            for (std::size_t c = 0; c < kPointColumnCount; ++c) {
                *p++ = ',';
                // The comma is written even for an unknown point, which keeps the number of
                // columns equal in all rows.
                if (point.known) p = WriteFiniteNumber(p, PointValue(point, c));
            }
        }
        *p++ = '\n';
        out.append(row, p);
        output.EndRow();
    }
}

void FormatTable(const std::vector<ImpPolData>& records, PointColumn points, TextOutput& output)
{
    struct Column {
        std::string name;
        bool number;
        std::size_t width;
    };
    std::vector<Column> columns;
    std::vector<const FieldInfo*> fields;
    for (const FieldInfo& field : kFields) {
        if (!field.inTable) continue;
        fields.push_back(&field);
        columns.push_back({field.name, field.kind == FieldKind::Number, 0});
    }
    if (points)
        for (const char* name : kPointColumns) columns.push_back({name, true, 0});

    // Column widths depend on the longest cell, so the whole table is formatted before the first
    // row goes out; memory grows with the record count.
    std::vector<std::vector<std::string>> cells(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (const FieldInfo* field : fields)
            cells[r].push_back(field->kind == FieldKind::Text
                                   ? TableText(records[r], *field)
                                   : TableNumber(NumberValue(records[r], *field)));
        if (points) {
            const PointCoordinates& point = (*points)[r];
            for (std::size_t c = 0; c < kPointColumnCount; ++c)
                cells[r].push_back(point.known ? TableNumber(PointValue(point, c)) : "");
        }
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Starting from the heading keeps it aligned even when there are no records.
        columns[c].width = DisplayWidth(columns[c].name);
        for (const std::vector<std::string>& row : cells)
            columns[c].width = std::max(columns[c].width, DisplayWidth(row[c]));
    }

    std::string& out = output.Text();
    // Lays out header and data rows alike, taking cells from a callable. Numbers align right,
    // texts left; trailing blanks are trimmed, and the trim cannot pass the previous row's
    // newline.
    auto appendRow = [&](auto cellAt) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += "  ";
            AppendPadded(out, cellAt(c), columns[c].width, columns[c].number);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
        output.EndRow();
    };
    appendRow([&](std::size_t c) { return columns[c].name; });
    for (const std::vector<std::string>& row : cells)
        appendRow([&](std::size_t c) { return row[c]; });
}

}  // namespace r326
