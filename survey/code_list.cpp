#include "survey/code_list.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "survey/csv_file.h"
#include "text/csv.h"
#include "text/error_kind.h"
#include "text/expected.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The list's columns in the order the header text names them; the first
// kRequiredColumns are in every list.
enum Column { kCode, kDescription, kLayer, kColour, kSymbol, kColumns };
constexpr const char* kColumnNames[kColumns] = {"code", "description", "layer", "colour", "symbol"};
constexpr std::size_t kRequiredColumns = 2;
constexpr const char kExpectedHeader[] = "code,description[,layer,colour,symbol] (in any order and case)";

// A column the header does not name.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// Where each column is in the header `fields`, or kAbsent; fails naming
// the header as read and the one expected.
Expected<void> FindColumns(const std::vector<std::string>& fields, std::size_t (&at)[kColumns])
{
    for (std::size_t c = 0; c < kColumns; ++c) {
        at[c] = kAbsent;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!SameColumnName(fields[f], kColumnNames[c])) continue;
            if (at[c] != kAbsent)
                return Failure{ErrorKind::Data, "the header '" + ReadHeaderText(fields) +
                                                    "' names the column " + kColumnNames[c] +
                                                    " twice; expected " + kExpectedHeader};
            at[c] = f;
        }
        if (c < kRequiredColumns && at[c] == kAbsent)
            return Failure{ErrorKind::Data, "the header '" + ReadHeaderText(fields) + "' has no column " +
                                                kColumnNames[c] + "; expected " + kExpectedHeader};
    }
    return {};
}

// The symbol field `text` as an index into kCodeSymbolNames; an empty
// field is kNoCodeSymbol.
Expected<int> ParseSymbol(const std::string& text)
{
    if (text.empty()) return kNoCodeSymbol;
    std::string names;
    for (int symbol = 0; symbol < kCodeSymbolCount; ++symbol) {
        if (SameColumnName(text, kCodeSymbolNames[symbol])) return symbol;
        names += (symbol == 0 ? "" : ", ") + std::string(kCodeSymbolNames[symbol]);
    }
    return Failure{ErrorKind::Data, "the symbol '" + text + "' is not one of " + names};
}

// The row `fields` added to `list` under its code; fails naming the field
// it refuses.
Expected<void> AddRow(const std::vector<std::string>& fields, const std::size_t (&at)[kColumns],
                      CodeList& list)
{
    auto field = [&](Column c) {
        return at[c] != kAbsent ? Utf8OrLatin1(Trimmed(fields[at[c]])) : std::string();
    };
    const std::string code = field(kCode);
    if (code.empty()) return Failure{ErrorKind::Data, "the code is empty"};
    if (list.count(code) != 0) return Failure{ErrorKind::Data, "code '" + code + "' is given twice"};
    const Expected<ListedColour> colour = ParseListedColour(field(kColour));
    if (!colour) return colour.Error();
    const Expected<int> symbol = ParseSymbol(field(kSymbol));
    if (!symbol) return symbol.Error();
    list[code] = CodeEntry{field(kDescription), field(kLayer), *colour, *symbol};
    return {};
}

}  // namespace

const CodeEntry* FindRecordCode(const CodeList& list, std::string_view bytes)
{
    const auto found = list.find(Latin1AsUtf8(bytes));
    return found == list.end() ? nullptr : &found->second;
}

CodeList LoadCodeList(const std::string& path)
{
    CodeList list;
    std::size_t at[kColumns] = {};
    ReadCsvFile(
        path, kExpectedHeader, [&](const CsvFields& fields) { return FindColumns(fields, at); },
        [&](const CsvFields& fields, std::size_t /*line*/) { return AddRow(fields, at, list); });
    return list;
}

}  // namespace r326
