#pragma once
// The standard error ellipse of a point from its coordinate covariance.

#include "survey/adjustment_result.h"

namespace r326 {

// The 1-sigma ellipse of the covariance [qee qen; qen qnn] (m^2, easting
// and northing): semi-axes the square roots of its eigenvalues, bearing of
// the semi-major axis in gon clockwise from north, 0 to below 200 (0 for a
// circle).
ErrorEllipse EllipseOf(double qee, double qnn, double qen);

}  // namespace r326
