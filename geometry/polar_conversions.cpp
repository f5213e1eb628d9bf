/*
 * Converts between coordinate differences and distance with direction, and builds the slope
 * reduction and the rotation on the two radian primitives. The gon functions hand over their
 * components swapped, which turns an angle from the first axis into a bearing from the second.
 */
#include <cmath>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

// Two roundings, unlike the single factor in ReduceSlope, so exchanging the two forms can change
// the last digits.
double GonToRadViaPi(double gon)
{
    return gon * kPi * kOneOverHalfCircleGon;
}

}  // namespace

bool RectToPolarRad(double first, double second, double& distance, double& angle)
{
    distance = std::sqrt(first * first + second * second);
    // Handled apart because atan2 of two zeros depends on their signs and can return pi.
    if (first == 0.0 && second == 0.0) {
        angle = 0.0;
        return false;
    }
    angle = std::atan2(second, first);
    if (angle < 0.0) angle += kTwoPi;
    return true;
}

void PolarToRect(double& first, double& second, double distance, double angle)
{
    first = distance * std::cos(angle);
    second = distance * std::sin(angle);
}

bool BearingDistGon(double dFirst, double dSecond, double& distance, double& bearing)
{
    // Swapped on purpose: dFirst 1 with dSecond 0 gives atan2(1, 0) = pi/2, which is 100 gon.
    const bool nonZero = RectToPolarRad(dSecond, dFirst, distance, bearing);
    bearing = bearing * kGonPerRad;
    return nonZero;
}

double DistBearingGon(double dFirst, double dSecond, double& bearing)
{
    double distance = 0.0;
    RectToPolarRad(dSecond, dFirst, distance, bearing);
    bearing = bearing * kGonPerRad;
    return distance;
}

double BearingGon(double dFirst, double dSecond)
{
    double distance = 0.0;
    double angle = 0.0;
    RectToPolarRad(dSecond, dFirst, distance, angle);
    return angle * kHalfCircleGon * kOneOverPi;
}

void ReduceSlope(double& horizDist, double& vertDist, double slopeDist, double zenithGon)
{
    const double zenithRad = zenithGon * kRadPerGon;
    PolarToRect(vertDist, horizDist, slopeDist, zenithRad);
}

double SideFromAngle(double angleGon, double sideB, double sideC)
{
    const double angle = GonToRadViaPi(angleGon);
    // Sides 3 and 4 around 100 gon give 9 + 16 - 0 = 25, hence a side of 5.
    const double radicand = sideB * sideB + sideC * sideC - 2.0 * sideB * sideC * std::cos(angle);
    // Rounding can push the radicand of a vanishing side just below zero.
    return radicand < 0.0 ? 0.0 : std::sqrt(radicand);
}

double CurvatureTerm(double dFirst, double dSecond)
{
    const double distance = std::sqrt(std::pow(dFirst, 2) + std::pow(dSecond, 2));
    // A distance of 1000 m gives 1000000 / 12754000, about 0.078 m.
    return std::pow(distance, 2) * kHalfOverEarthRadius;
}

void RotateAboutStation(double stationFirst, double stationSecond, double angleGon,
                        double& pointFirst, double& pointSecond)
{
    double distance = 0.0;
    double bearing = 0.0;
    BearingDistGon(pointFirst - stationFirst, pointSecond - stationSecond, distance, bearing);
    // The sum may leave the circle without a fold, since sine and cosine repeat. A point at (0,
    // 10) from the station, turned by 100 gon, goes from bearing 0 to (10, 0) up to rounding.
    const double turned = GonToRadViaPi(bearing + angleGon);
    pointFirst = stationFirst + distance * std::sin(turned);
    pointSecond = stationSecond + distance * std::cos(turned);
}

}  // namespace r326
