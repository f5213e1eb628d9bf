#pragma once
// Comma-separated values as RFC 4180 writes them.

#include <string>
#include <string_view>
#include <vector>

#include "text/expected.h"

namespace r326 {

// True when `field` must be quoted: it holds a comma, a quote, a CR or a
// LF, or starts or ends with a blank.
bool CsvNeedsQuotes(std::string_view field);

// Appends `field`, quoted when CsvNeedsQuotes says so (quotes inside are
// doubled).
void AppendCsvField(std::string& out, const std::string& field);

// Splits one line (without its line end) into fields, undoing the quoting
// (an empty line is one empty field). Fails with ErrorKind::Data and the
// reason ("a quoted field is not closed") for a stray or unclosed quote.
Expected<std::vector<std::string>> SplitCsvLine(const std::string& line);

}  // namespace r326
