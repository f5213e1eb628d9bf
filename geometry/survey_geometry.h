#pragma once
// The survey geometry unit: pure free functions on doubles, safe to call from
// any thread. Angles are in gon (400 gon to the circle, 100 gon a right
// angle) except in the two radian primitives. Gon bearings run from the
// positive second axis towards the positive first (first = d*sin t,
// second = d*cos t): clockwise from north when first is east. The radian
// primitives use the mathematical convention (first = d*cos a,
// second = d*sin a). Lengths are in the caller's unit. Inputs are never
// normalised or validated; values that are not finite get no particular
// result.

#include "host/double_array.h"

namespace r326 {

// ---- Polar conversions and reductions ----------------------------------

// distance = sqrt(first^2 + second^2), always written. angle =
// atan2(second, first) in radians, lifted by 2*pi when negative, so it lies
// from 0 to 2*pi inclusive (a tiny negative angle gives exactly 2*pi).
// Both components zero (either sign): angle +0 and the result is false;
// otherwise true.
bool RectToPolarRad(double first, double second, double& distance, double& angle);

// first = distance*cos(angle), second = distance*sin(angle); angle in
// radians, any value.
void PolarToRect(double& first, double& second, double distance, double angle);

// Distance sqrt(dFirst^2 + dSecond^2) and gon bearing (0 to 400 inclusive)
// of the difference (target minus origin). The zero vector gives 0, 0 and
// false; otherwise true.
bool BearingDistGon(double dFirst, double dSecond, double& distance, double& bearing);

// As BearingDistGon, returning the distance; the zero vector gives 0 and
// bearing 0 with no signal.
double DistBearingGon(double dFirst, double dSecond, double& bearing);

// Gon bearing (0 to 400 inclusive) of the difference; 0 for the zero vector.
// Converts radians to gon as (angle * 200) * (1/pi), which can differ from
// BearingDistGon in the last place.
double BearingGon(double dFirst, double dSecond);

// Reduces a slope distance with its zenith angle (gon: 0 at the zenith, 100
// horizontal, 200 at the nadir) to horizDist = slopeDist*sin z and
// vertDist = slopeDist*cos z, with z converted by one multiplication by
// pi/200. vertDist is positive above the horizontal. Zenith angles beyond
// 200 gon are not folded back (horizDist then comes out negative).
void ReduceSlope(double& horizDist, double& vertDist, double slopeDist, double zenithGon);

// The side opposite the included angle (gon) of a triangle with sides sideB
// and sideC, by the law of cosines. When rounding makes the radicand
// negative (nearly equal sides, angle near 0) the side is 0.
double SideFromAngle(double angleGon, double sideB, double sideC);

// Earth-curvature term D^2 / (2R) of the horizontal distance D of the
// difference, for an earth radius R of 6,377,000 m (lengths in metres).
double CurvatureTerm(double dFirst, double dSecond);

// Turns the point about the station by angleGon: its distance from the
// station stays, its bearing grows by angleGon (clockwise when first is
// east and second north). A point on the station stays there.
void RotateAboutStation(double stationFirst, double stationSecond, double angleGon,
                        double& pointFirst, double& pointSecond);

// ---- Gon angle arithmetic ----------------------------------------------
// All but GonDiffSigned first replace an argument whose magnitude is below
// 0.00001 gon by 0 (exactly 0.00001 is kept). Each correction adds or
// subtracts 400 once, on a strict comparison, so threshold values pass
// unchanged and arguments more than a circle away stay off it.

// a - b folded into [-3, 397]: below -3 gains 400, then above 397 loses 400.
double GonDiffNear(double a, double b);

// a - b, plus 400 when negative: [0, 400) (400 only through rounding).
double GonDiff(double a, double b);

// a + b, minus 400 when above 400: [0, 400]; a negative sum stays.
double GonSum(double a, double b);

// The angle between directions a and b, in [0, 200]. *firstOnIncreasingSide
// is always written: true when a is reached from b by turning through the
// result towards increasing directions, false the other way or when a == b.
// A magnitude of exactly 200 gives 200, with the flag true when a < b.
double GonBetween(double a, double b, bool* firstOnIncreasingSide);

// a - b folded into [-200, 200] (both ends kept); no zeroing of arguments.
double GonDiffSigned(double a, double b);

// a + b folded into [0, 400]: above 400 loses 400, then below 0 gains 400.
double GonSumWrap(double a, double b);

// ---- Closest points of two lines in space ------------------------------

// A point in space, or the difference of two points.
struct SpacePoint {
    double x = 0, y = 0, z = 0;
};

// The ends of the common perpendicular of the unbounded lines p1-p2 and
// p3-p4: *first on the first line, *second on the second (for lines that
// meet, both are the meeting point; the points may lie outside the given
// pairs). Returns false, writing nothing, when either line's two points
// coincide (every difference component below 2^-52) or the lines are
// parallel (|A.A * B.B - (A.B)^2| below 2^-52). The thresholds are absolute,
// not scaled by the size of the coordinates.
bool ClosestPointsOfLines(SpacePoint p1, SpacePoint p2, SpacePoint p3, SpacePoint p4,
                          SpacePoint* first, SpacePoint* second);

// ---- Series statistics -------------------------------------------------
// Both read every stored value of the series once, in stored order, from
// its lower bound on, and change nothing.

// The arithmetic mean; 0 for an empty series.
double SeriesMean(const TDoubleArray& series);

// The sample standard deviation (divisor n - 1), with the mean written to
// `mean`. A series of fewer than two values gives -1: an empty one leaves
// `mean` as it was, one of a single value writes that value.
double SeriesStdDev(const TDoubleArray& series, double& mean);

}  // namespace r326
