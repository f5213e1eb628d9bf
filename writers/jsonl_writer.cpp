#include "writers/jsonl_writer.h"

#include <cmath>
#include <cstring>

#include "text/shortest_number.h"
#include "writers/record_fields.h"

namespace r326 {

namespace {

// Room for one line: every text at its longest with each byte escaped
// (six bytes), every key and every number at its longest.
constexpr std::size_t kJsonLineSize = 4096;
// The longest download name a record's Source holds (its bytes; a longer
// one is cut), and the room it takes at most, each byte escaped, with its
// key.
constexpr std::size_t kMaxSourceBytes = 1024;
constexpr std::size_t kSourceRoom = 6 * kMaxSourceBytes + 16;
static_assert(kJsonLineSize + kSourceRoom <= OutputFile::kMaxRoom);
static_assert(kJsonLineSize <= OutputFile::kMaxRoom);

char* WriteLiteral(char* out, const char* text)
{
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

// Writes `bytes` (Latin-1) as a JSON string of UTF-8 at `out`.
char* WriteJsonString(char* out, std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '"';
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out = WriteLiteral(out, "\\\""); break;
        case '\\': out = WriteLiteral(out, "\\\\"); break;
        case '\n': out = WriteLiteral(out, "\\n"); break;
        case '\r': out = WriteLiteral(out, "\\r"); break;
        case '\t': out = WriteLiteral(out, "\\t"); break;
        case '\b': out = WriteLiteral(out, "\\b"); break;
        case '\f': out = WriteLiteral(out, "\\f"); break;
        default:
            if (byte < 0x20) {
                out = WriteLiteral(out, "\\u00");
                *out++ = kHex[byte >> 4];
                *out++ = kHex[byte & 0xF];
            } else if (byte < 0x80) {
                *out++ = c;
            } else {
                *out++ = static_cast<char>(0xC0 | (byte >> 6));
                *out++ = static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
    }
    *out++ = '"';
    return out;
}

// Writes `text` (UTF-8, as a path is) as a JSON string at `out`: its bytes
// as they are, with JSON's escapes for the quote, the backslash and the
// control characters.
char* WriteJsonUtf8String(char* out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '"';
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = c;
        } else if (byte < 0x20) {
            out = WriteLiteral(out, "\\u00");
            *out++ = kHex[byte >> 4];
            *out++ = kHex[byte & 0xF];
        } else {
            *out++ = c;
        }
    }
    *out++ = '"';
    return out;
}

char* WriteJsonNumber(char* out, double value)
{
    return std::isfinite(value) ? WriteShortestNumber(out, value) : WriteLiteral(out, "null");
}

char* WriteKey(char* out, const char* name, bool first)
{
    if (!first) *out++ = ',';
    *out++ = '"';
    out = WriteLiteral(out, name);
    *out++ = '"';
    *out++ = ':';
    return out;
}

}  // namespace

JsonLinesWriter::JsonLinesWriter(OutputFile& out, RecordColumns columns)
    : out_(out), columns_(WrittenColumns(columns))
{
}

void JsonLinesWriter::Write(const OutputRecord& output)
{
    const ImpPolData& record = output.record;
    char* p = out_.Room(kJsonLineSize + (columns_.source ? kSourceRoom : 0));
    *p++ = '{';
    for (const RecordField& field : kRecordFields) {
        p = WriteKey(p, field.name, &field == kRecordFields);
        p = field.kind == FieldKind::Text ? WriteJsonString(p, FieldText(record, field))
                                          : WriteJsonNumber(p, FieldNumber(record, field));
    }
    p = WriteKey(p, kCodeColumn, false);
    p = WriteJsonString(p, output.code);
    if (columns_.coordinates) {
        for (std::size_t c = 0; c < kPointColumnCount; ++c) {
            p = WriteKey(p, kPointColumns[c], false);
            p = output.point.known ? WriteJsonNumber(p, PointValue(output.point, c))
                                   : WriteLiteral(p, "null");
        }
    }
    if (columns_.precision) {
        for (std::size_t c = 0; c < kPrecisionColumnCount; ++c) {
            p = WriteKey(p, kPrecisionColumns[c], false);
            p = output.precision != nullptr
                    ? WriteJsonNumber(p, PrecisionValue(*output.precision, c))
                    : WriteLiteral(p, "null");
        }
    }
    if (columns_.source) {
        p = WriteKey(p, kSourceColumn, false);
        p = WriteJsonUtf8String(p, output.source.substr(0, kMaxSourceBytes));
    }
    *p++ = '}';
    *p++ = '\n';
    out_.Wrote(p);
}

void JsonLinesWriter::Finish()
{
    out_.Close();
}

}  // namespace r326
