#include "survey/chi_square.h"

#include <cmath>
#include <limits>

namespace r326 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Relative size of the last term at which the series and the continued
// fraction stop.
constexpr double kGammaTolerance = 1e-16;
// Enough terms for any a and x the adjustment meets (a up to millions).
constexpr int kMaxGammaTerms = 100000;
// Keeps the continued fraction's denominators away from zero (Lentz).
constexpr double kTiny = 1e-300;
// Newton steps and bisections of the quantile search.
constexpr int kMaxQuantileSteps = 400;
// Relative width of the bracket at which the quantile search stops.
constexpr double kQuantileTolerance = 1e-14;

// P(a, x) by its power series, for x < a + 1.
double GammaSeries(double a, double x)
{
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < kMaxGammaTerms; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kGammaTolerance) break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Q(a, x) = 1 - P(a, x) by its continued fraction (modified Lentz), for
// x >= a + 1.
double GammaContinuedFraction(double a, double x)
{
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int n = 1; n < kMaxGammaTerms; ++n) {
        const double an = -n * (n - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < kGammaTolerance) break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double RegularizedGammaP(double a, double x)
{
    if (!(a > 0.0) || !(x >= 0.0)) return kNaN;
    if (x == 0.0) return 0.0;
    if (std::isinf(x)) return 1.0;
    if (x < a + 1.0) return GammaSeries(a, x);
    return 1.0 - GammaContinuedFraction(a, x);
}

double ChiSquareProbability(double x, double degrees)
{
    return RegularizedGammaP(degrees / 2.0, x / 2.0);
}

double ChiSquareQuantile(double probability, double degrees)
{
    if (!(probability > 0.0 && probability < 1.0) || !(degrees > 0.0)) return kNaN;
    // A bracket [low, high] around the quantile: the distribution function
    // rises, so double the upper end until it lies above.
    double low = 0.0;
    double high = degrees + 10.0;
    while (ChiSquareProbability(high, degrees) < probability) {
        low = high;
        high *= 2.0;
    }
    // Newton steps on the density, kept inside the bracket; a step that
    // would leave it bisects instead.
    const double a = degrees / 2.0;
    double x = (low + high) / 2.0;
    for (int step = 0; step < kMaxQuantileSteps; ++step) {
        const double difference = ChiSquareProbability(x, degrees) - probability;
        if (difference == 0.0) return x;
        if (difference < 0.0)
            low = x;
        else
            high = x;
        if (high - low <= kQuantileTolerance * high) break;
        // The chi-square density at x.
        const double density =
            std::exp((a - 1.0) * std::log(x / 2.0) - x / 2.0 - std::lgamma(a)) / 2.0;
        double next = x - difference / density;
        if (!(next > low && next < high) || !std::isfinite(next)) next = (low + high) / 2.0;
        if (std::fabs(next - x) <= kQuantileTolerance * x) return next;
        x = next;
    }
    return x;
}

}  // namespace r326
