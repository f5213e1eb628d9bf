/*
 * Writes and reads single CSV fields and lines. Appending asks the quoting test first and copies a
 * field unchanged when it needs no quotes; splitting walks a line once by index, undoes that
 * quoting and returns a Failure at the first misplaced quote.
 */
#include "text/csv.h"

namespace r326 {

namespace {

// The bytes that make a field need quotes wherever they stand.
struct QuotedBytes {
    // Indexed by byte value; callers cast to unsigned char, as a plain char may be negative.
    bool quoted[256] = {};
    constexpr QuotedBytes()
    {
        quoted[static_cast<unsigned char>(',')] = true;
        quoted[static_cast<unsigned char>('"')] = true;
        quoted[static_cast<unsigned char>('\r')] = true;
        quoted[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr QuotedBytes kQuotedBytes;

}  // namespace

bool CsvNeedsQuotes(std::string_view field)
{
    if (field.empty()) return false;
    if (field.front() == ' ' || field.back() == ' ') return true;
    for (const char c : field)
        if (kQuotedBytes.quoted[static_cast<unsigned char>(c)]) return true;
    return false;
}

void AppendCsvField(std::string& out, const std::string& field)
{
    if (!CsvNeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        // An inner quote is written twice, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

Expected<std::vector<std::string>> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (i <= line.size()) {
        // Taken anew on each pass, because emplace_back may move the strings.
        std::string& field = fields.back();
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size())
                    return Failure{ErrorKind::Data, "a quoted field is not closed"};
                if (line[i] == '"') {
                    // Two quotes stand for one and the field goes on; a single one closes it.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',')
                return Failure{ErrorKind::Data, "text follows a quoted field"};
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"')
                    return Failure{ErrorKind::Data, "a quote inside an unquoted field"};
                field += line[i++];
            }
        }
        // A comma at the end still adds a field: "a," gives "a" and an empty one.
        if (i >= line.size()) break;
        ++i;  // the comma
        fields.emplace_back();
    }
    return fields;
}

}  // namespace r326
