#pragma once
// The office's code list: a CSV file (RFC 4180 quoting, CR LF or LF line
// ends, blank lines skipped, a UTF-8 byte order mark allowed) whose header
// names the columns code and description, perhaps also layer, colour and
// symbol, in any order and case; then one row per code. The list says what
// each point code means and how the drawings show its points. Its texts
// are UTF-8; a byte that is not valid UTF-8 (a list saved in Latin-1 or
// Windows-1252) is read as its Latin-1 character.

#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "survey/code_colour.h"

namespace r326 {

// The plan's point symbols a list may name (in any case), in the order the
// plan numbers its shapes; "triangle" points down (the stations' triangles
// point up).
inline constexpr const char* kCodeSymbolNames[] = {"circle", "square", "diamond",
                                                   "plus",   "triangle", "cross"};
inline constexpr int kCodeSymbolCount = static_cast<int>(std::size(kCodeSymbolNames));
// A code the list gives no symbol.
inline constexpr int kNoCodeSymbol = -1;

// One code of the list. Optional columns absent or left empty are empty
// text, no colour (aci 0) and kNoCodeSymbol.
struct CodeEntry {
    std::string description;
    std::string layer;           // the DXF layer for the code's points, as the list writes it
    ListedColour colour;         // the DXF colour and the plan's
    int symbol = kNoCodeSymbol;  // the plan's symbol: an index into kCodeSymbolNames
};

// The codes of a list by their code (exact, blanks around it removed).
using CodeList = std::map<std::string, CodeEntry>;

// The entry of a record's code (`bytes` Latin-1, as the download holds
// them) in `list`; nullptr when the list does not have it.
const CodeEntry* FindRecordCode(const CodeList& list, std::string_view bytes);

// Reads the code list at `path`. A header lacking code or description, or
// naming a column twice, is refused with the header as read and the one
// expected; a row with an empty code, a code given twice, or a field count
// that differs from the header's is refused with what it holds; so is a colour
// code_colour.h does not read, and a symbol not in kCodeSymbolNames. Throws Failure:
// ErrorKind::NoInput "cannot open 'PATH': reason"; ErrorKind::Io "cannot
// read 'PATH': reason"; ErrorKind::Data "'PATH' line N: reason" (N counts
// from 1, blank lines included).
CodeList LoadCodeList(const std::string& path);

}  // namespace r326
