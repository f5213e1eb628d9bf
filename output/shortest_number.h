#pragma once
// The shortest text that reads back as the same double, exactly as
// std::to_chars(first, last, value) writes it (fixed or scientific, whichever
// is shorter, fixed on a tie), but quick for the short decimals a download
// holds.

#include <cstddef>

namespace r326 {

// Room for the text of any double.
inline constexpr std::size_t kShortestNumberSize = 32;

// Writes the text of the finite `value` at `out` (kShortestNumberSize bytes
// of room) and returns the end of the text.
char* WriteShortestNumber(char* out, double value);

}  // namespace r326
