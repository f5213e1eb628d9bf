#pragma once
// Writing the records of an import as a table for people or as JSON Lines.

#include <string>
#include <vector>

#include "imp_pol_data.h"

// An aligned table: a header of field names, one row per record. Texts are
// shown as Latin-1 in UTF-8, numbers with four decimals. The three text
// fields the import never sets are left out.
std::string FormatTable(const std::vector<ImpPolData>& records);

// One JSON object per record and line, with the fifteen fields under their
// names in record order. Texts: the field's bytes up to its zero, each byte
// the Latin-1 character of that code, JSON-escaped, in UTF-8. Numbers: the
// shortest text that reads back as the same double; a negative zero keeps
// its sign; a value that is not finite is null.
std::string FormatJsonLines(const std::vector<ImpPolData>& records);
