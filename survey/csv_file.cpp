/*
 * Reads a CSV file line by line and hands the split fields to the caller's functions, the first
 * row that is not blank to one and the later rows to the other. ReadCsvFile opens the file, cleans
 * each line, checks the field count and turns a returned failure into a thrown one that names the
 * path and line. The small text helpers also serve callers that match column names or trim fields
 * themselves. Errors of the system are worded from errno, which is therefore cleared before the
 * calls that may set it.
 */
#include "survey/csv_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "text/csv.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Byte order mark that spreadsheets put at the start of a UTF-8 file.
constexpr const char kUtf8Bom[] = "\xEF\xBB\xBF";
// Less the terminating zero that sizeof counts: 4 - 1 = 3 bytes.
constexpr std::size_t kUtf8BomSize = sizeof kUtf8Bom - 1;

}  // namespace

std::string SystemReason(int error, const char* fallback)
{
    return error != 0 ? std::strerror(error) : fallback;
}

std::ifstream OpenCsvFile(const std::string& path)
{
    // A directory opens as a stream on some systems and fails only on the
    // first read; it is named as what it is.
    struct stat info;
    // A failing stat is not reported here; the open below meets the same path and gives its own
    // reason.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw Failure{ErrorKind::NoInput, "cannot open '" + path + "': it is a directory"};
    // A stream need not set errno when it fails to open. Clearing it keeps an older value, such as
    // one left by stat, out of the message and lets the fallback text be used.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        throw Failure{ErrorKind::NoInput,
                      "cannot open '" + path + "': " + SystemReason(errno, "cannot be opened")};
    return file;
}

void DropByteOrderMark(std::string& firstLine)
{
    // A line shorter than the mark, even an empty one, compares unequal and stays as it is.
    if (firstLine.compare(0, kUtf8BomSize, kUtf8Bom) == 0) firstLine.erase(0, kUtf8BomSize);
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Without this return, a text of blanks only would pass npos to substr as a position, which
    // throws.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameColumnName(const std::string& field, const char* column)
{
    const std::string name = Trimmed(field);
    // Equal lengths also keep column[i] within the name in the loop below.
    if (name.size() != std::strlen(column)) return false;
    // The casts matter for bytes above 127: where char is signed they would be negative, and
    // tolower is undefined for such values.
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(column[i])))
            return false;
    return true;
}

std::string ReadHeaderText(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? "," : "") + Trimmed(fields[i]);
    return text;
}

void ReadCsvFile(const std::string& path, const std::string& expectedHeader,
                 const std::function<Expected<void>(const CsvFields&)>& header,
                 const std::function<Expected<void>(const CsvFields&, std::size_t)>& row)
{
    std::ifstream file = OpenCsvFile(path);
    auto fail = [&](std::size_t lineNumber, const std::string& reason) {
        return Failure{ErrorKind::Data,
                       "'" + path + "' line " + std::to_string(lineNumber) + ": " + reason};
    };
    std::string line;
    std::size_t lineNumber = 0;
    bool haveHeader = false;
    std::size_t columns = 0;
    errno = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        // getline removes only the LF. The CR has to go before the blank test, since Trimmed
        // strips spaces and tabs but would leave a lone CR as content.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Done before splitting, or the mark would stick to the first column's name and keep it
        // from matching.
        if (lineNumber == 1) DropByteOrderMark(line);
        if (Trimmed(line).empty()) continue;
        const Expected<CsvFields> fields = SplitCsvLine(line);
        if (!fields) throw fail(lineNumber, fields.Error().message);
        if (!haveHeader) {
            if (const Expected<void> taken = header(*fields); !taken)
                throw fail(lineNumber, taken.Error().message);
            // Set from the accepted header; every later row must have this many fields before
            // `row` sees it, so a callback may index fields by the header's positions.
            columns = fields->size();
            haveHeader = true;
        } else if (fields->size() != columns) {
            throw fail(lineNumber, std::to_string(fields->size()) + " fields, the header has " +
                                       std::to_string(columns));
        } else if (const Expected<void> taken = row(*fields, lineNumber); !taken) {
            throw fail(lineNumber, taken.Error().message);
        }
        // The callbacks may have left errno set; it is cleared so that a failure of the next
        // getline is not given their reason.
        errno = 0;
    }
    // The loop ends alike at the end of the file and on a read error. This test comes before the
    // one for the header, so that an unreadable file is not reported as one without a header.
    if (file.bad())
        throw Failure{ErrorKind::Io,
                      "cannot read '" + path + "': " + SystemReason(errno, "read error")};
    // The line named is the last one read: 0 for an empty file, 2 for a file of two blank lines.
    if (!haveHeader) throw fail(lineNumber, "no header " + expectedHeader);
}

}  // namespace r326
