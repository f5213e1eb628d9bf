/*
 * Checks the mean and the sample standard deviation of a TDoubleArray, whose first index need not
 * be 0. SeriesStdDev returns the deviation and hands the mean back through its second argument,
 * which is preset to kUnwritten to show whether it was written. Series too short for a deviation
 * return -1, a value no real deviation can take.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/survey_geometry.h"
#include "tests/exact_double.h"

namespace r326 {

namespace {

struct SeriesCase {
    const char* name;
    TDoubleArray series;
    double mean;
    double deviation;
};

// Mean output's value before a call, to see whether it was written.
constexpr double kUnwritten = -99.0;

// For 2 and 4 the squared deviations add up to 2, and dividing by n - 1 = 1 gives the root of 2.
// The last two rows repeat earlier values under other lower bounds and must give the same bits.
TEST(SeriesStatistics, MeanAndSampleDeviation)
{
    const SeriesCase cases[] = {
        {"TwoValues", TDoubleArray({2.0, 4.0}), 3.0, 1.4142135623730951},  // divisor n - 1
        {"FourValues", TDoubleArray({1.0, 2.0, 3.0, 4.0}), 2.5, 1.2909944487358056},
        {"EqualValues", TDoubleArray({5.0, 5.0, 5.0}), 5.0, 0.0},
        {"Symmetric", TDoubleArray({-1.0, 1.0}), 0.0, 1.4142135623730951},
        {"LowerBoundAbove0", TDoubleArray({2.0, 4.0}, 5), 3.0, 1.4142135623730951},
        {"NegativeLowerBound", TDoubleArray({1.0, 2.0, 3.0, 4.0}, -3), 2.5, 1.2909944487358056},
    };
    for (const SeriesCase& c : cases) {
        EXPECT_TRUE(SameBits(SeriesMean(c.series), c.mean)) << c.name;
        double mean = kUnwritten;
        EXPECT_TRUE(SameBits(SeriesStdDev(c.series, mean), c.deviation)) << c.name;
        EXPECT_TRUE(SameBits(mean, c.mean)) << c.name;
    }
}

TEST(SeriesStatistics, TooShortForADeviation)
{
    const TDoubleArray empty;
    double mean = kUnwritten;
    EXPECT_TRUE(SameBits(SeriesMean(empty), 0.0));
    EXPECT_TRUE(SameBits(SeriesStdDev(empty, mean), -1.0));
    EXPECT_TRUE(SameBits(mean, kUnwritten));  // not written

    // A single value sits at the lower bound, so reading a fixed index 0 would miss it for 9 and
    // -4.
    for (std::int32_t lowerBound : {0, 9, -4}) {
        const TDoubleArray one({7.5}, lowerBound);
        mean = kUnwritten;
        EXPECT_TRUE(SameBits(SeriesMean(one), 7.5)) << lowerBound;
        EXPECT_TRUE(SameBits(SeriesStdDev(one, mean), -1.0)) << lowerBound;
        EXPECT_TRUE(SameBits(mean, 7.5)) << lowerBound;  // the one stored value
    }
}

TEST(SeriesStatistics, RepeatedReadings)
{
    TDoubleArray readings;
    for (double r : {100.0012, 100.0008, 100.0015, 100.0009}) readings.Add(r);
    double mean = 0.0;
    const double deviation = SeriesStdDev(readings, mean);
    // The readings differ from the mean by 0.1, -0.3, 0.4 and -0.2 thousandths; their squares add
    // up to 0.30, a third of that is 0.10, and its root is 0.316 thousandths.
    EXPECT_NEAR(mean, 100.0011, 1e-12);
    EXPECT_NEAR(deviation, 3.16227766e-4, 1e-12);
    EXPECT_EQ(readings.Count(), 4u);  // reading changed nothing
}

}  // namespace

}  // namespace r326
