#pragma once
// How the traverse solver writes lengths, angles and counts into its checks
// and warnings: lengths to the millimetre, tolerances and angles to 0.1.
// Shared by the files of TraverseSolver only.

#include <cstddef>
#include <string>

#include "text/formatted_number.h"

namespace r326::traverse_text {

inline std::string Metres(double value) { return Formatted("%.3f", value) + " m"; }
inline std::string SignedMm(double value) { return Formatted("%+.0f", value) + " mm"; }
inline std::string Mgon(double value) { return Formatted("%.1f", value) + " mgon"; }
inline std::string SignedMgon(double value) { return Formatted("%+.1f", value) + " mgon"; }

// "1 point is", "2 points are".
inline std::string Points(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " point is" : " points are");
}

}  // namespace r326::traverse_text
