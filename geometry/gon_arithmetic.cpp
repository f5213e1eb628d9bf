/*
 * Adds and subtracts directions in gon, shifting each result by at most one full circle of 400.
 * The functions share no state and differ in the window they fold into and in whether near-zero
 * arguments are first set to 0.
 */
#include <cmath>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

// Arguments of smaller magnitude than this many gon count as exactly 0.
constexpr double kGonZeroTolerance = 0.00001;
// GonDiffNear's window: differences from -3 to 397 stay as they are.
constexpr double kNearWindowLow = -3.0;
constexpr double kNearWindowHigh = 397.0;

// Keeps rounding noise from causing a wrap: GonDiff(0, 0.000001) gives 0, where the raw difference
// would become 399.999999.
double ZeroIfTiny(double angle)
{
    return std::fabs(angle) < kGonZeroTolerance ? 0.0 : angle;
}

}  // namespace

double GonDiffNear(double a, double b)
{
    double d = ZeroIfTiny(a) - ZeroIfTiny(b);
    if (d < kNearWindowLow) d += kFullCircleGon;
    // A small step backwards across zero stays small: 399 - 1 = 398 becomes -2, where GonDiff
    // leaves 398.
    if (d > kNearWindowHigh) d -= kFullCircleGon;
    return d;
}

double GonDiff(double a, double b)
{
    double d = ZeroIfTiny(a) - ZeroIfTiny(b);
    if (d < 0.0) d += kFullCircleGon;
    return d;
}

double GonSum(double a, double b)
{
    double s = ZeroIfTiny(a) + ZeroIfTiny(b);
    if (s > kFullCircleGon) s -= kFullCircleGon;
    return s;
}

double GonBetween(double a, double b, bool* firstOnIncreasingSide)
{
    a = ZeroIfTiny(a);
    b = ZeroIfTiny(b);
    const double magnitude = std::fabs(a - b);
    double between = 0.0;
    if (magnitude < kHalfCircleGon) {
        between = magnitude;
        *firstOnIncreasingSide = a > b;
    } else {
        // The shorter way crosses zero here, which reverses the order: 390 and 10 differ by 380,
        // giving 20 and false.
        between = kFullCircleGon - magnitude;
        *firstOnIncreasingSide = !(a > b);
    }
    return between;
}

double GonDiffSigned(double a, double b)
{
    double d = a - b;
    if (d > kHalfCircleGon)
        d -= kFullCircleGon;
    else if (d < -kHalfCircleGon)
        d += kFullCircleGon;
    return d;
}

double GonSumWrap(double a, double b)
{
    double s = ZeroIfTiny(a) + ZeroIfTiny(b);
    if (s > kFullCircleGon) s -= kFullCircleGon;
    if (s < 0.0) s += kFullCircleGon;
    return s;
}

}  // namespace r326
