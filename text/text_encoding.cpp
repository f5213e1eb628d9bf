/*
 * Converts single-byte Latin-1 text to UTF-8, checks bytes for valid UTF-8, and makes control
 * characters visible for a terminal. The Latin-1 writers all go through WriteUtf8, which turns one
 * byte into one or two. Writers that take a char* neither check room nor end the text with a zero:
 * they return the new end, which the caller passes on or subtracts from the start. Utf8OrLatin1
 * relies on Utf8Sequence to decide, position by position, which of the two encodings it sees.
 */
#include "text/text_encoding.h"

#include <algorithm>
#include <cstring>

namespace r326 {

namespace {

// The last C0 control, DEL, and the range of the C1 controls.
constexpr unsigned char kLastC0 = 0x1F;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;
// The lead byte of U+0080 to U+00BF in UTF-8.
constexpr unsigned char kUtf8LeadC2 = 0xC2;
constexpr char kHex[] = "0123456789abcdef";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// For Latin-1 bytes only. In UTF-8 text 0x80 to 0x9F also occur as continuation bytes (U+00C9 is
// C3 89), so EscapedForTerminal tests for the C2 lead instead.
bool IsControl(unsigned char byte)
{
    return byte <= kLastC0 || byte == kDelete || (byte >= kFirstC1 && byte <= kLastC1);
}

char* WriteEscaped(char* out, unsigned char byte)
{
    *out++ = '\\';
    *out++ = 'x';
    *out++ = kHex[byte >> 4];
    *out++ = kHex[byte & 0xF];
    return out;
}

// From 0x80 up the top two bits go into the lead byte and the low six into the continuation: 0xE9
// gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
char* WriteUtf8(char* out, unsigned char byte)
{
    if (byte < 0x80) {
        *out++ = static_cast<char>(byte);
    } else {
        *out++ = static_cast<char>(0xC0 | (byte >> 6));
        *out++ = static_cast<char>(0x80 | (byte & 0x3F));
    }
    return out;
}

}  // namespace

void AppendLatin1AsUtf8(std::string& out, unsigned char byte)
{
    char text[2];
    out.append(text, WriteUtf8(text, byte));
}

std::string Latin1AsUtf8(std::string_view bytes)
{
    // Without a zero find returns npos, the largest size, so the minimum is the whole view.
    const std::size_t length = std::min(bytes.find('\0'), bytes.size());
    const char* const field = bytes.data();
    // ASCII is its own UTF-8: copied once, and a short name stays in place
    // in the string rather than on the heap.
    const bool ascii = std::all_of(field, field + length,
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::string(field, length);
    // A byte takes two in UTF-8 at the most.
    std::string text(2 * length, '\0');
    char* const start = text.data();
    char* out = start;
    for (std::size_t i = 0; i < length; ++i) out = WriteUtf8(out, static_cast<unsigned char>(field[i]));
    text.resize(static_cast<std::size_t>(out - start));
    return text;
}

char* WriteLatin1AsUtf8(char* out, std::string_view bytes)
{
    for (const char c : bytes) out = WriteUtf8(out, static_cast<unsigned char>(c));
    return out;
}

// An escaped byte counts four columns, any other byte one, even where it takes two bytes in UTF-8.
// So `columns` can be less than the bytes written, and padding must use it.
char* WriteLatin1ForTerminal(char* out, std::string_view bytes, std::size_t& columns)
{
    columns = 0;
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            out = WriteEscaped(out, byte);
            columns += kEscapedByteSize;
        } else {
            out = WriteUtf8(out, byte);
            ++columns;
        }
    }
    return out;
}

std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 could only start overlong forms of ASCII, and leads above F4 only codes beyond
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return 0;
        // Each continuation adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // `lowest` catches the overlong forms the lead lets through, such as E0 80 80. `code` is
    // already changed here, so it means something only when the result is not 0.
    if (code < lowest || code > 0x10FFFF || surrogate) return 0;
    return length;
}

std::string Utf8OrLatin1(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8Sequence(text, at, code);
        if (length == 0) {
            // Moves on by one byte only, so a valid sequence that starts at the next byte is still
            // found.
            AppendLatin1AsUtf8(utf8, static_cast<unsigned char>(text[at++]));
            continue;
        }
        utf8.append(text.substr(at, length));
        at += length;
    }
    return utf8;
}

std::string EscapedForTerminal(std::string_view text)
{
    std::string shown;
    char escaped[kEscapedByteSize];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == kUtf8LeadC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= kFirstC1 &&
                        static_cast<unsigned char>(text[i + 1]) <= kLastC1;
        // The increment steps over the second byte, so the pair C2 85 comes out once, as "\x85".
        if (c1) {
            // The code point, as the table shows the field's Latin-1 byte.
            shown.append(escaped, WriteEscaped(escaped, static_cast<unsigned char>(text[++i])));
        } else if (byte <= kLastC0 || byte == kDelete) {
            shown.append(escaped, WriteEscaped(escaped, byte));
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace r326
