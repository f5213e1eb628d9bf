#pragma once
// The pieces of a point list's rows (PNEZD and the points CSV): texts as
// CSV fields in UTF-8, numbers to a fixed number of decimals.

#include <string>
#include <string_view>

namespace r326 {

// The decimals of a point list's coordinates by default: 0.1 mm.
inline constexpr int kDefaultPointDecimals = 4;
// The most decimals --decimals takes: beyond, a double's digits are noise.
inline constexpr int kMaxPointDecimals = 9;

// Appends `bytes` (each byte taken as Latin-1) as UTF-8, a CSV field
// quoted when it must be.
void AppendPointText(std::string& line, std::string_view bytes);

// Appends the finite `value` with exactly `decimals` places (0 to
// kMaxPointDecimals), trailing zeros kept ("101.5000"); a value that rounds
// to zero is written without a sign. Appends nothing for a value that is
// not finite (an empty field).
void AppendFixedDecimals(std::string& line, double value, int decimals);

}  // namespace r326
