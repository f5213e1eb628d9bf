#pragma once
// The cells and counts the report page's tables share: numbers to fixed
// decimals, texts, header rows, counts with thousands separators.

#include <cstddef>
#include <string>
#include <vector>

#include "plan/markup_writer.h"

namespace r326 {

// Coordinates and distances on the report page: to 0.1 mm.
inline constexpr int kLengthDecimals = 4;

// A count with thousands separators: 1,000,000.
std::string Grouped(std::size_t count);
// A number cell to `decimals` decimals; an empty cell of class "unknown"
// where `known` is false or the value is not finite.
void NumberCell(MarkupWriter& html, bool known, double value, int decimals);
// A text cell of UTF-8 text.
void TextCell(MarkupWriter& html, const std::string& utf8);
// The table's head: one row of the column names.
void HeaderRow(MarkupWriter& html, const std::vector<const char*>& names);
// `value` to `decimals` decimals, "-" where it is not finite.
std::string Fixed(double value, int decimals);

}  // namespace r326
