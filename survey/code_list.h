#pragma once
// The office's code list: a CSV file (RFC 4180 quoting, CR LF or LF line
// ends, blank lines skipped, a UTF-8 byte order mark allowed) whose header
// names the columns code and description, perhaps also layer, colour and
// symbol, in any order and case; then one row per code. The list says what
// each point code means and how the drawings show its points.

#include <map>
#include <string>

namespace r326 {

// Lowest and highest colour number of the DXF colour index (0 and 256 are
// "by block" and "by layer", which a code list cannot mean).
inline constexpr int kFirstCodeColour = 1;
inline constexpr int kLastCodeColour = 255;

// One code of the list. Optional columns absent or left empty are empty
// text, and colour 0.
struct CodeEntry {
    std::string description;
    std::string layer;   // the DXF layer for the code's points
    int colour = 0;      // the DXF colour index, kFirstCodeColour..kLastCodeColour; 0: none given
    std::string symbol;  // the plan's symbol for the code's points
};

// The codes of a list by their code (exact, blanks around it removed).
using CodeList = std::map<std::string, CodeEntry>;

// Reads the code list at `path`. A header lacking code or description, or
// naming a column twice, is refused with the header as read and the one
// expected; a row with an empty code, a code given twice, a colour that is
// no whole number kFirstCodeColour..kLastCodeColour, or a field count that
// differs from the header's is refused with what it holds. Throws Failure:
// ErrorKind::NoInput "cannot open 'PATH': reason"; ErrorKind::Io "cannot
// read 'PATH': reason"; ErrorKind::Data "'PATH' line N: reason" (N counts
// from 1, blank lines included).
CodeList LoadCodeList(const std::string& path);

}  // namespace r326
