#pragma once
// Bit-for-bit comparison of doubles: the sign of a zero counts, and the
// failure message shows both values in full.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace r326 {

inline testing::AssertionResult SameBits(double actual, double expected)
{
    if (std::memcmp(&actual, &expected, sizeof actual) == 0) return testing::AssertionSuccess();
    std::ostringstream message;
    message << std::setprecision(17) << actual << " is not bit for bit " << expected;
    return testing::AssertionFailure() << message.str();
}

// A result of the C library's sin or cos, scaled by `magnitude`. glibc's are
// compared bit for bit. The Windows C runtime's (the x87 fsin and fcos) lose
// relative accuracy near multiples of pi/2, so there the result must lie
// within 2 units in the last place of `magnitude`.
inline testing::AssertionResult SameLibmResult(double actual, double expected, double magnitude)
{
#if defined(_WIN32)
    const double tolerance = 2 * (std::nextafter(std::fabs(magnitude), INFINITY) - std::fabs(magnitude));
    if (std::fabs(actual - expected) <= tolerance) return testing::AssertionSuccess();
    return SameBits(actual, expected) << " (nor within " << tolerance << ")";
#else
    (void)magnitude;
    return SameBits(actual, expected);
#endif
}

}  // namespace r326
