#include "survey/point_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

#include "survey/csv_file.h"
#include "text/csv.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// A layout column the header does not name.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// "name,easting,northing,height[,orientation] (in any order and case)"
std::string HeaderText(const PointFileLayout& layout)
{
    std::string text;
    for (std::size_t i = 0; i < layout.all; ++i) {
        if (i == layout.required) text += '[';
        if (i > 0) text += ',';
        text += layout.columns[i];
    }
    if (layout.all > layout.required) text += ']';
    return text + " (in any order and case)";
}

// The header the station report writes for the name column; a report read
// back as a station or control file names its points this way.
constexpr const char* kReportNameColumn = "StaName";

// Where each of the layout's columns is in the header `fields`: column i of
// the layout is field at[i], or kAbsent. Fails, naming the header as read
// and the one expected, when a required column is missing or a column is
// named twice.
Expected<void> FindColumns(const std::vector<std::string>& fields, const PointFileLayout& layout,
                           std::size_t (&at)[kMaxPointFileValues + 1])
{
    for (std::size_t i = 0; i < layout.all; ++i) {
        at[i] = kAbsent;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const bool named = SameColumnName(fields[f], layout.columns[i]) ||
                               (i == 0 && SameColumnName(fields[f], kReportNameColumn));
            if (!named) continue;
            if (at[i] != kAbsent)
                return Failure{ErrorKind::Data, "the header '" + ReadHeaderText(fields) +
                                                    "' names the column " + layout.columns[i] +
                                                    " twice; expected " + HeaderText(layout)};
            at[i] = f;
        }
        if (i < layout.required && at[i] == kAbsent)
            return Failure{ErrorKind::Data, "the header '" + ReadHeaderText(fields) + "' has no column " +
                                                layout.columns[i] + "; expected " + HeaderText(layout)};
    }
    return {};
}

}  // namespace

bool ParseCoordinate(const std::string& text, double& value)
{
    std::string number = Trimmed(text);
    // from_chars takes a minus sign but not a plus sign.
    if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.erase(0, 1);
    const char* end = number.data() + number.size();
    const std::from_chars_result parsed =
        std::from_chars(number.data(), end, value, std::chars_format::general);
    return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(value);
}

Expected<void> ParsePointValues(const std::vector<std::string>& fields,
                                const PointFileLayout& layout, PointFileRow& row)
{
    row.count = 0;
    for (std::size_t i = 0; i < fields.size() && i < kMaxPointFileValues; ++i) {
        // An optional column left empty, with nothing behind it, is absent:
        // its default holds.
        const bool optional = i + 1 >= layout.required;
        if (optional && Trimmed(fields[i]).empty() &&
            std::all_of(fields.begin() + static_cast<std::ptrdiff_t>(i), fields.end(),
                        [](const std::string& field) { return Trimmed(field).empty(); }))
            break;
        if (!ParseCoordinate(fields[i], row.values[i]))
            return Failure{ErrorKind::Data, std::string("the ") + layout.columns[i + 1] + " '" +
                                                Trimmed(fields[i]) + "' is not a number"};
        row.count = i + 1;
    }
    return {};
}

void ReadPointFile(const std::string& path, const PointFileLayout& layout,
                   const std::function<Expected<void>(const PointFileRow&)>& add)
{
    std::size_t at[kMaxPointFileValues + 1] = {};
    std::vector<std::string> values;
    PointFileRow row;
    auto header = [&](const CsvFields& fields) { return FindColumns(fields, layout, at); };
    auto take = [&](const CsvFields& fields, std::size_t line) -> Expected<void> {
        values.clear();
        for (std::size_t i = 1; i < layout.all; ++i)
            values.push_back(at[i] != kAbsent ? fields[at[i]] : std::string());
        // A row with none of its numbers is a point without coordinates, as
        // the station report writes a station it could not place: skipped.
        if (std::all_of(values.begin(), values.end(),
                        [](const std::string& value) { return Trimmed(value).empty(); }))
            return {};
        row.line = line;
        row.name = Trimmed(fields[at[0]]);
        if (row.name.empty())
            return Failure{ErrorKind::Data, std::string("the ") + layout.noun + " name is empty"};
        if (const Expected<void> parsed = ParsePointValues(values, layout, row); !parsed)
            return parsed;
        return add(row);
    };
    ReadCsvFile(path, HeaderText(layout), header, take);
}

}  // namespace r326
