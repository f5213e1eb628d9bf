/*
 * Computes the mean of a series, and its sample deviation in a second pass over the differences
 * from that mean. Values are reached by position, whatever index the series starts at.
 */
#include <cmath>
#include <cstdint>

#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

// Result of SeriesStdDev for a series too short for a deviation.
constexpr double kTooShort = -1.0;

// The value in stored position `position` (counted from 0).
double ValueAt(const TDoubleArray& series, std::uint32_t position)
{
    // Added in 64 bits so the sum cannot overflow before it is narrowed: lower bound 1 and
    // position 2 read index 3.
    return series[static_cast<std::int32_t>(series.LowerBound() + std::int64_t{position})];
}

}  // namespace

double SeriesMean(const TDoubleArray& series)
{
    const std::uint32_t count = series.Count();
    double sum = 0.0;
    for (std::uint32_t i = 0; i < count; ++i) sum += ValueAt(series, i);
    return count >= 1 ? sum / static_cast<double>(count) : sum;
}

double SeriesStdDev(const TDoubleArray& series, double& mean)
{
    const std::uint32_t count = series.Count();
    if (count == 0) return kTooShort;
    // One value has a mean but no deviation, as count - 1 would divide by zero.
    if (count == 1) {
        mean = ValueAt(series, 0);
        return kTooShort;
    }
    const double seriesMean = SeriesMean(series);
    double sumOfSquares = 0.0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double deviation = ValueAt(series, i) - seriesMean;
        sumOfSquares += deviation * deviation;
    }
    mean = seriesMean;
    // For 2, 4, 6 the squares sum to 8, and 8 / 2 = 4 gives 2.
    return std::sqrt(sumOfSquares / static_cast<double>(count - 1));
}

}  // namespace r326
