/*
 * Finds the nearest points of two lines by writing each line as a start plus a multiple of its
 * direction and solving for the multiples whose connecting vector is perpendicular to both.
 * Degenerate input is turned away before any division.
 */
#include <cmath>

#include "geometry/survey_geometry.h"

namespace r326 {

namespace {

// 2^-52, the distance from 1.0 to the next double: absolute threshold for
// coincident points and parallel lines.
constexpr double kEpsilon = 2.220446049250313e-16;

SpacePoint Minus(const SpacePoint& p, const SpacePoint& q)
{
    return {p.x - q.x, p.y - q.y, p.z - q.z};
}

double Dot(const SpacePoint& p, const SpacePoint& q)
{
    return p.x * q.x + p.y * q.y + p.z * q.z;
}

bool IsNullDirection(const SpacePoint& d)
{
    return std::fabs(d.x) < kEpsilon && std::fabs(d.y) < kEpsilon && std::fabs(d.z) < kEpsilon;
}

SpacePoint Along(const SpacePoint& start, double t, const SpacePoint& direction)
{
    return {start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z};
}

}  // namespace

bool ClosestPointsOfLines(SpacePoint p1, SpacePoint p2, SpacePoint p3, SpacePoint p4,
                          SpacePoint* first, SpacePoint* second)
{
    const SpacePoint w = Minus(p1, p3);
    const SpacePoint b = Minus(p4, p3);
    if (IsNullDirection(b)) return false;
    const SpacePoint a = Minus(p2, p1);
    if (IsNullDirection(a)) return false;

    const double wb = Dot(w, b);
    const double ab = Dot(a, b);
    const double wa = Dot(w, a);
    const double bb = Dot(b, b);
    const double aa = Dot(a, a);
    // Equals |a|^2 * |b|^2 * sin^2 of the angle between the lines: perpendicular directions of
    // lengths 2 and 3 give 36, parallel ones 0 up to rounding.
    const double denominator = aa * bb - ab * ab;
    if (std::fabs(denominator) < kEpsilon) return false;

    const double s = (wb * ab - wa * bb) / denominator;
    // With s known, t is the projection of that first point onto the second line, so s must be
    // computed first.
    const double t = (wb + ab * s) / bb;
    *first = Along(p1, s, a);
    *second = Along(p3, t, b);
    return true;
}

}  // namespace r326
