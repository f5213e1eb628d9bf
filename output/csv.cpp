/*
 * Writes one value as a field of a comma-separated row and cuts such a row back into its values,
 * both by the rule that a quote inside a quoted field stands doubled.
 */
#include "csv.h"

namespace r326 {

void AppendCsvField(std::string& out, const std::string& field)
{
    // Spaces at either end call for quotes too, though SplitCsvLine keeps them either way; an
    // empty field stays bare.
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        // The value a"b goes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// On failure `fields` keeps what was split so far; on success `error` is left as it was.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields, std::string& error)
{
    fields.assign(1, std::string());
    std::size_t i = 0;
    while (i <= line.size()) {
        // Taken anew each round, since emplace_back may move the strings.
        std::string& field = fields.back();
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    error = "a quoted field is not closed";
                    return false;
                }
                if (line[i] == '"') {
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
            if (i < line.size() && line[i] != ',') {
                error = "text follows a quoted field";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"') {
                    error = "a quote inside an unquoted field";
                    return false;
                }
                field += line[i++];
            }
        }
        if (i >= line.size()) break;
        ++i;  // the comma
        // Added even when the comma ends the line: a, gives "a" and an empty field.
        fields.emplace_back();
    }
    return true;
}

}  // namespace r326
