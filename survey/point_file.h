#pragma once
// Files of named points: CSV (RFC 4180 quoting, CR LF or LF line ends, blank
// lines skipped, a UTF-8 byte order mark allowed) with a header row naming
// the columns, then one row per point: its name and its numbers. Station
// files and control-point files are both read this way.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "text/expected.h"

namespace r326 {

// Most numbers a row of a point file carries behind the name.
inline constexpr std::size_t kMaxPointFileValues = 4;

// The columns of a kind of point file.
struct PointFileLayout {
    const char* const* columns;  // column names in order, the point's name first
    std::size_t required;        // columns every file has (the name included)
    std::size_t all;             // columns a file may have, at most kMaxPointFileValues + 1
    const char* noun;            // what a row is, for messages: "station"
};

// One row: the name (blanks around it removed) and its numbers, finite, in
// column order; `count` of them are set.
struct PointFileRow {
    std::size_t line = 0;  // the file's line, counted from 1
    std::string name;
    double values[kMaxPointFileValues] = {};
    std::size_t count = 0;
};

// The decimal number making up the whole of `text` (blanks around it and a
// plus sign allowed). False for anything else and for a value that is not
// finite or beyond the double range.
bool ParseCoordinate(const std::string& text, double& value);

// Parses `fields` as the numbers of a row of `layout` (the columns behind
// the name, first to last) into `row`. Optional columns left empty at the
// end of the row are absent (their defaults hold). Fails with
// ErrorKind::Data, "the northing 'x' is not a number", for the first field
// that is no finite number.
Expected<void> ParsePointValues(const std::vector<std::string>& fields,
                                const PointFileLayout& layout, PointFileRow& row);

// Reads the point file at `path` and hands each row to `add`, in file order;
// `add` takes the row, or fails with the reason it refuses it ("station 'A'
// is given twice"), which becomes the row's Data failure. The header names
// the layout's columns in any order and case (the name column also as
// StaName, as the station report heads it): its first `required` ones,
// perhaps the rest; other columns are read past. A row that leaves every
// number of the layout empty is a point without coordinates and is skipped.
// A header lacking a required column, or naming one twice, is refused with
// the header as read and the one expected. Throws
// Failure: ErrorKind::NoInput with "cannot open 'PATH': reason" when the file
// cannot be opened or is a directory; ErrorKind::Io with "cannot read 'PATH':
// reason" when reading fails; ErrorKind::Data with "'PATH' line N: reason"
// for a bad header or row (N counts from 1, blank lines included).
void ReadPointFile(const std::string& path, const PointFileLayout& layout,
                   const std::function<Expected<void>(const PointFileRow&)>& add);

}  // namespace r326
