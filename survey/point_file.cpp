#include "survey/point_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

#include "text/csv.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Byte order mark that spreadsheets put at the start of a UTF-8 file.
constexpr const char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr std::size_t kUtf8BomSize = sizeof kUtf8Bom - 1;

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "name,easting,northing,height[,orientation]"
std::string HeaderText(const PointFileLayout& layout)
{
    std::string text;
    for (std::size_t i = 0; i < layout.all; ++i) {
        if (i == layout.required) text += '[';
        if (i > 0) text += ',';
        text += layout.columns[i];
    }
    if (layout.all > layout.required) text += ']';
    return text;
}

bool IsHeader(const std::vector<std::string>& fields, const PointFileLayout& layout)
{
    if (fields.size() < layout.required || fields.size() > layout.all) return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (Trimmed(fields[i]) != layout.columns[i]) return false;
    return true;
}

std::string SystemReason(int error, const char* fallback)
{
    return error != 0 ? std::strerror(error) : fallback;
}

// The point file at `path`, open for reading; throws Failure NoInput when
// it cannot be opened or is a directory.
std::ifstream OpenPointFile(const std::string& path)
{
    // A directory opens as a stream on some systems and fails only on the
    // first read; it is named as what it is.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw Failure{ErrorKind::NoInput, "cannot open '" + path + "': it is a directory"};
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        throw Failure{ErrorKind::NoInput,
                      "cannot open '" + path + "': " + SystemReason(errno, "cannot be opened")};
    return file;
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
    std::ifstream file = OpenPointFile(path);
    auto fail = [&](std::size_t lineNumber, const std::string& reason) {
        return Failure{ErrorKind::Data,
                       "'" + path + "' line " + std::to_string(lineNumber) + ": " + reason};
    };

    std::string line;
    std::size_t lineNumber = 0;
    bool haveHeader = false;
    std::size_t columns = 0;
    PointFileRow row;
    errno = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNumber == 1 && line.compare(0, kUtf8BomSize, kUtf8Bom) == 0)
            line.erase(0, kUtf8BomSize);
        if (Trimmed(line).empty()) continue;
        Expected<std::vector<std::string>> split = SplitCsvLine(line);
        if (!split) throw fail(lineNumber, split.Error().message);
        std::vector<std::string>& fields = *split;

        if (!haveHeader) {
            if (!IsHeader(fields, layout))
                throw fail(lineNumber, "the header must be " + HeaderText(layout));
            columns = fields.size();
            haveHeader = true;
            continue;
        }
        if (fields.size() != columns)
            throw fail(lineNumber, std::to_string(fields.size()) + " fields, the header has " +
                                       std::to_string(columns));
        row.line = lineNumber;
        row.name = Trimmed(fields[0]);
        if (row.name.empty()) throw fail(lineNumber, std::string("the ") + layout.noun + " name is empty");
        fields.erase(fields.begin());
        if (const Expected<void> parsed = ParsePointValues(fields, layout, row); !parsed)
            throw fail(lineNumber, parsed.Error().message);
        if (const Expected<void> added = add(row); !added)
            throw fail(lineNumber, added.Error().message);
        errno = 0;
    }
    if (file.bad())
        throw Failure{ErrorKind::Io,
                      "cannot read '" + path + "': " + SystemReason(errno, "read error")};
    if (!haveHeader) throw fail(lineNumber, "no header " + HeaderText(layout));
}

}  // namespace r326
