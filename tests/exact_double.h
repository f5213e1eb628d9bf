#pragma once
// Bit-for-bit comparison of doubles: the sign of a zero counts, and the
// failure message shows both values in full.

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <sstream>

inline testing::AssertionResult SameBits(double actual, double expected)
{
    if (std::memcmp(&actual, &expected, sizeof actual) == 0) return testing::AssertionSuccess();
    std::ostringstream message;
    message << std::setprecision(17) << actual << " is not bit for bit " << expected;
    return testing::AssertionFailure() << message.str();
}
