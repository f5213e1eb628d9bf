// The date of the run: SOURCE_DATE_EPOCH when it is valid, else the clock.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "reference_host/run_date.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// Feeds RunDate a table of epoch strings and clock times and compares the date it returns. A
// string of plain digits up to the year 9999 decides the date alone; a missing, empty, signed,
// fractional, blank-led or later one leaves it to the clock.
struct RunDateCase {
    const char* name;
    const char* sourceDateEpoch;  // nullptr: not set
    // 1773446400 is exactly 20526 days of 86400 seconds, the midnight that begins 2026-03-14;
    // 86399 seconds more is still that day, 86400 more is the next.
    long long now;                // seconds since 1970-01-01 00:00 UTC
    const char* expected;
};
R326_PRINT_ROW_BY_NAME(RunDateCase)

const RunDateCase kRunDateCases[] = {
    {"ClockWithoutTheVariable", nullptr, 1773446400, "2026-03-14"},
    {"VariableBeforeTheClock", "0", 1773446400, "1970-01-01"},
    {"LastSecondOfADay", "1773532799", 0, "2026-03-14"},
    {"FirstSecondOfTheNext", "1773532800", 0, "2026-03-15"},
    {"LeapDay", "951782400", 0, "2000-02-29"},
    {"EmptyVariableIgnored", "", 1773446400, "2026-03-14"},
    {"SignIgnored", "-5", 1773446400, "2026-03-14"},
    {"FractionIgnored", "1.5", 1773446400, "2026-03-14"},
    {"BlankIgnored", " 10", 1773446400, "2026-03-14"},
    {"BeyondYear9999Ignored", "253402300800", 1773446400, "2026-03-14"},
};

class RunDateTest : public testing::TestWithParam<RunDateCase> {};

TEST_P(RunDateTest, IsTheUtcDateOfTheFixedMomentOrOfTheClock)
{
    EXPECT_EQ(RunDate(GetParam().sourceDateEpoch, static_cast<std::time_t>(GetParam().now)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, RunDateTest, testing::ValuesIn(kRunDateCases), CaseName());

}  // namespace

}  // namespace r326
