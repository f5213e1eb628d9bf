#pragma once
// A number as printf writes it, for the figures of messages and reports
// stated to a fixed number of decimals ("12.346 m", "+1.5 mgon").

#include <string>

namespace r326 {

// `value` with `format`, which holds one printf conversion of a double
// ("%.3f", "%+.1f", "1:%.0f"): the whole text, however long.
std::string Formatted(const char* format, double value);

}  // namespace r326
