#include "survey/error_ellipse.h"

#include <algorithm>
#include <cmath>

#include "geometry/angle_constants.h"

namespace r326 {

ErrorEllipse EllipseOf(double qee, double qnn, double qen)
{
    const double mean = (qee + qnn) / 2.0;
    const double radius = std::hypot((qnn - qee) / 2.0, qen);
    ErrorEllipse ellipse;
    ellipse.semiMajor = std::sqrt(std::max(0.0, mean + radius));
    ellipse.semiMinor = std::sqrt(std::max(0.0, mean - radius));
    // The variance along bearing t is mean + (qnn - qee)/2 cos 2t + qen sin 2t.
    double bearing = 0.5 * std::atan2(2.0 * qen, qnn - qee) / kRadPerGon;
    if (bearing < 0.0) bearing += kHalfCircleGon;
    if (bearing >= kHalfCircleGon) bearing -= kHalfCircleGon;
    ellipse.bearing = bearing;
    return ellipse;
}

}  // namespace r326
