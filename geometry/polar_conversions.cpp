#include <cmath>

#include "survey_geometry.h"

namespace {

// pi/200: gon to radians in a single multiplication (slope reduction).
constexpr double kRadPerGon = 0.015707963267948967;

}  // namespace

void PolarToRect(double& first, double& second, double distance, double angle)
{
    first = distance * std::cos(angle);
    second = distance * std::sin(angle);
}

void ReduceSlope(double& horizDist, double& vertDist, double slopeDist, double zenithGon)
{
    const double zenithRad = zenithGon * kRadPerGon;
    PolarToRect(vertDist, horizDist, slopeDist, zenithRad);
}
