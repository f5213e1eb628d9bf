#pragma once
// The chi-square distribution of the global test of an adjustment: its
// distribution function through the regularized lower incomplete gamma
// function, and its quantiles by inverting that function.

namespace r326 {

// P(a, x), the regularized lower incomplete gamma function, for a > 0 and
// x >= 0: 0 at x = 0, rising to 1. Accurate to about 1e-14 relative
// (series below x = a + 1, continued fraction above). NaN for a <= 0,
// x < 0 or arguments that are not numbers.
double RegularizedGammaP(double a, double x);

// The probability that a chi-square variable with `degrees` degrees of
// freedom (> 0, need not be whole) is at most `x` (>= 0).
double ChiSquareProbability(double x, double degrees);

// The `probability` quantile (0 < probability < 1) of the chi-square
// distribution with `degrees` degrees of freedom: the x with
// ChiSquareProbability(x, degrees) = probability, to about 1e-12 relative.
// NaN outside those ranges.
double ChiSquareQuantile(double probability, double degrees);

}  // namespace r326
