#pragma once
// Comma-separated values as RFC 4180 writes them.

#include <string>
#include <string_view>
#include <vector>

namespace r326 {

// True when `field` must be quoted: it holds a comma, a quote, a CR or a
// LF, or starts or ends with a blank.
bool CsvNeedsQuotes(std::string_view field);

// Appends `field`, quoted when CsvNeedsQuotes says so (quotes inside are
// doubled).
void AppendCsvField(std::string& out, const std::string& field);

// Splits one line (without its line end) into fields, undoing the quoting.
// Returns false with the reason in `error` for a stray or unclosed quote.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields, std::string& error);

}  // namespace r326
