#pragma once
// The record's texts are single bytes; the outputs are UTF-8, each byte
// taken as the Latin-1 character of the same code. What reaches a terminal
// (messages, the table) shows control characters escaped instead.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace r326 {

// The bytes of the fixed-size text field `field` up to its first zero (all
// of them without one).
template <std::size_t N>
std::string_view FieldBytes(const char (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string_view(field, length);
}

// "1 point", "2 points": `count` and `noun`, plural unless it is one.
inline std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void AppendLatin1AsUtf8(std::string& out, unsigned char byte);

// Latin-1 `bytes` up to the first zero (all of them without one) as UTF-8:
// the one way a record's text or a code becomes an output's text.
std::string Latin1AsUtf8(std::string_view bytes);

// Writes `bytes` as UTF-8 at `out` (two bytes of room for each) and returns
// the end.
char* WriteLatin1AsUtf8(char* out, std::string_view bytes);

// Room WriteLatin1ForTerminal needs for each byte ("\x1b").
inline constexpr std::size_t kEscapedByteSize = 4;

// Writes `bytes` (Latin-1) for a terminal at `out`: the C0 controls, DEL and
// the C1 controls 0x80 to 0x9F as "\xHH", everything else as UTF-8. Returns
// the end; `columns` gets the characters written.
char* WriteLatin1ForTerminal(char* out, std::string_view bytes, std::size_t& columns);

// The length of the valid UTF-8 sequence at text[at] (1 to 4; `at` within
// `text`), or 0 when the bytes there are none (an overlong form, a
// surrogate, beyond U+10FFFF, cut short). `code` receives the character.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code);

// `text` as valid UTF-8: its valid sequences as they are, any other byte
// taken as the Latin-1 character of its code (a file written in Latin-1
// or Windows-1252 reads as its letters).
std::string Utf8OrLatin1(std::string_view text);

// `text` (UTF-8, or any bytes) with the C0 controls and DEL written as
// "\xHH", and the C1 controls (U+0080 to U+009F, bytes C2 80 to C2 9F) as
// "\x80" to "\x9f", as WriteLatin1ForTerminal shows them.
std::string EscapedForTerminal(std::string_view text);

}  // namespace r326
