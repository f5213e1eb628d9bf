#include <cmath>

#include "survey_geometry.h"

namespace r326 {

namespace {

// 2*pi: added to negative atan2 results.
constexpr double kTwoPi = 6.283185307179586;
// 200/pi: radians to gon in a single multiplication (bearing and distance).
constexpr double kGonPerRad = 63.66197723675813;
// 200 then 1/pi: radians to gon in two multiplications (bearing alone).
constexpr double kHalfCircleGon = 200.0;
constexpr double kOneOverPi = 0.3183098861837907;
// pi/200: gon to radians in a single multiplication (slope reduction).
constexpr double kRadPerGon = 0.015707963267948967;
// pi then 1/200: gon to radians in two multiplications (triangle, rotation).
constexpr double kPi = 3.141592653589793;
constexpr double kOneOverHalfCircleGon = 0.005;
// 1/(2R) for an earth radius R of 6,377,000 m.
constexpr double kHalfOverEarthRadius = 7.840677434530343e-8;

double GonToRadViaPi(double gon)
{
    return gon * kPi * kOneOverHalfCircleGon;
}

}  // namespace

bool RectToPolarRad(double first, double second, double& distance, double& angle)
{
    distance = std::sqrt(first * first + second * second);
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
    const double radicand = sideB * sideB + sideC * sideC - 2.0 * sideB * sideC * std::cos(angle);
    // Rounding can push the radicand of a vanishing side just below zero.
    return radicand < 0.0 ? 0.0 : std::sqrt(radicand);
}

double CurvatureTerm(double dFirst, double dSecond)
{
    const double distance = std::sqrt(std::pow(dFirst, 2) + std::pow(dSecond, 2));
    return std::pow(distance, 2) * kHalfOverEarthRadius;
}

void RotateAboutStation(double stationFirst, double stationSecond, double angleGon,
                        double& pointFirst, double& pointSecond)
{
    double distance = 0.0;
    double bearing = 0.0;
    BearingDistGon(pointFirst - stationFirst, pointSecond - stationSecond, distance, bearing);
    const double turned = GonToRadViaPi(bearing + angleGon);
    pointFirst = stationFirst + distance * std::sin(turned);
    pointSecond = stationSecond + distance * std::cos(turned);
}

}  // namespace r326
