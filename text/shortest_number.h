#pragma once
// The shortest text that reads back as the same double, exactly as
// std::to_chars writes it, but quick for the short decimals a download
// holds: in the general form (fixed or scientific, whichever is shorter,
// fixed on a tie), or always fixed.

#include <cstddef>

namespace r326 {

// Room for the general text of any double.
inline constexpr std::size_t kShortestNumberSize = 32;
// Room for the fixed text of any double (309 digits before the point, or
// 324 decimals, and a sign).
inline constexpr std::size_t kPlainNumberSize = 352;

// Writes the text std::to_chars(first, last, value) gives the finite
// `value` at `out` (kShortestNumberSize bytes of room); returns its end.
char* WriteShortestNumber(char* out, double value);

// Writes the text std::to_chars(first, last, value, chars_format::fixed)
// gives the finite `value`: the shortest plain decimal, without an
// exponent, that reads back as `value` (500000, not 5e+05), at `out`
// (kPlainNumberSize bytes of room); returns its end.
char* WritePlainNumber(char* out, double value);

// Writes the finite `value` rounded to `decimals` places (0 to 17), fixed,
// without trailing zeros: "3.07", "-1.9121", "2" (a value that rounds to
// zero is "0"), at `out` (kPlainNumberSize bytes of room); returns its end.
// For figures stated to a precision, such as residuals, where the shortest
// text of the rounded double could read 3.0700000000000003.
char* WriteRoundedNumber(char* out, double value, int decimals);

}  // namespace r326
