/*
 * Turns import records into text, either as one JSON object per line or as an aligned table. Both
 * walk the same field list, which gives each field's name, kind and place in the record, so a
 * field added there reaches the JSON output and, if marked, the table. Text bytes are read as
 * Latin-1 and written as UTF-8. The table is built in two passes, because column widths are known
 * only once every cell has been formatted.
 */
#include "record_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

enum class FieldKind { Text, Number };

struct FieldInfo {
    const char* name;
    FieldKind kind;
    std::size_t offset;
    std::size_t size;
    bool inTable;  // shown by the table (the never-set texts are not)
};

// Name, offset and size all come from the one member name, so a row cannot disagree with the
// struct. For a text the size is that of its whole array, which bounds every read of it.
#define R326_TEXT(field, inTable) \
    { #field, FieldKind::Text, offsetof(ImpPolData, field), sizeof(ImpPolData::field), inTable }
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

// Decimals of the numbers in the table: 0.1 mm, or 1 cc of a gon.
constexpr int kTableDecimals = 4;
// Room for the shortest round-trip text of any double.
constexpr std::size_t kNumberTextSize = 32;

const unsigned char* FieldBytes(const ImpPolData& record, const FieldInfo& field)
{
    return reinterpret_cast<const unsigned char*>(&record) + field.offset;
}

// A text that fills its field has no terminating zero, so the search stops at the field's size.
std::size_t TextLength(const ImpPolData& record, const FieldInfo& field)
{
    return strnlen(reinterpret_cast<const char*>(FieldBytes(record, field)), field.size);
}

// Copies the bytes instead of casting the pointer, so the read depends on neither alignment nor
// aliasing rules. Call it for Number fields only, as it always reads eight bytes or whatever a
// double takes.
double NumberValue(const ImpPolData& record, const FieldInfo& field)
{
    double value = 0.0;
    std::memcpy(&value, FieldBytes(record, field), sizeof value);
    return value;
}

// Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9 becomes
// 0xC3 0xA9.
void AppendLatin1AsUtf8(std::string& out, unsigned char byte)
{
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

void AppendJsonText(std::string& out, const ImpPolData& record, const FieldInfo& field)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const unsigned char* bytes = FieldBytes(record, field);
    const std::size_t length = TextLength(record, field);
    out += '"';
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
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
                AppendLatin1AsUtf8(out, byte);
            }
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double value)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[kNumberTextSize];
    // to_chars writes no terminating zero, so the text ends at written.ptr. It also ignores the
    // locale, which keeps the decimal point a '.'.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

// A text cell of the table: control characters shown as '.'.
std::string TableText(const ImpPolData& record, const FieldInfo& field)
{
    std::string cell;
    const unsigned char* bytes = FieldBytes(record, field);
    const std::size_t length = TextLength(record, field);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        // A line break or tab inside a text would otherwise split the row or shift its columns.
        AppendLatin1AsUtf8(cell, byte < 0x20 || byte == 0x7F ? '.' : byte);
    }
    return cell;
}

std::string TableNumber(double value)
{
    // Fixed notation writes large values out in full: the largest double has 309 digits before the
    // point, and sign, point, decimals and terminator still fit.
    char text[kNumberTextSize + kTableDecimals + 320];
    std::snprintf(text, sizeof text, "%.*f", kTableDecimals, value);
    return text;
}

// Width of a cell on the screen: one column per character, not per byte.
std::size_t DisplayWidth(const std::string& cell)
{
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
    // 0xC3 0xA9 is one column wide.
    return static_cast<std::size_t>(std::count_if(cell.begin(), cell.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// `width` must be at least the cell's display width, or the unsigned subtraction wraps to a huge
// count. The width pass in FormatTable ensures this.
void AppendPadded(std::string& out, const std::string& cell, std::size_t width, bool right)
{
    const std::string padding(width - DisplayWidth(cell), ' ');
    out += right ? padding + cell : cell + padding;
}

}  // namespace

std::string FormatJsonLines(const std::vector<ImpPolData>& records)
{
    std::string out;
    for (const ImpPolData& record : records) {
        out += '{';
        bool first = true;
        for (const FieldInfo& field : kFields) {
            if (!first) out += ',';
            first = false;
            out += '"';
            out += field.name;
            out += "\":";
            if (field.kind == FieldKind::Text)
                AppendJsonText(out, record, field);
            else
                AppendJsonNumber(out, NumberValue(record, field));
        }
        out += "}\n";
    }
    return out;
}

std::string FormatTable(const std::vector<ImpPolData>& records)
{
    std::vector<const FieldInfo*> columns;
    for (const FieldInfo& field : kFields)
        if (field.inTable) columns.push_back(&field);

    std::vector<std::vector<std::string>> cells(records.size());
    std::vector<std::size_t> widths;
    // Widths start from the headings, so an empty record list still gives a proper heading line.
    for (const FieldInfo* field : columns) widths.push_back(std::strlen(field->name));
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const FieldInfo& field = *columns[c];
            cells[r].push_back(field.kind == FieldKind::Text
                                   ? TableText(records[r], field)
                                   : TableNumber(NumberValue(records[r], field)));
            widths[c] = std::max(widths[c], DisplayWidth(cells[r].back()));
        }
    }

    std::string out;
    // Serves heading and records alike, as `cellAt` supplies the text for a column index. Padding
    // after the last column is trimmed again, and the previous row's line break stops the trimming
    // from reaching back into it.
    auto appendRow = [&](auto cellAt) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += "  ";
            AppendPadded(out, cellAt(c), widths[c], columns[c]->kind == FieldKind::Number);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    };
    appendRow([&](std::size_t c) { return std::string(columns[c]->name); });
    for (const std::vector<std::string>& row : cells)
        appendRow([&](std::size_t c) { return row[c]; });
    return out;
}
