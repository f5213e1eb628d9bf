#pragma once
// The reduction of measured horizontal distances to the grid of a map
// projection. A distance measured at a station is multiplied by the
// station's combined scale factor: the projection's point scale factor at
// the station times the height factor R / (R + h), h the station's height
// above the ellipsoid and R the earth radius of the curvature term. Over a
// few hundred metres the factor changes by well under a part per million,
// so one factor per station serves all of its distances.

#include <functional>

#include "survey/point_coordinates.h"
#include "survey/station_coordinates.h"

namespace r326 {

// The combined scale factor at a station's ground mark (grid easting and
// northing, height as the job's heights are, m): a finite number above 0,
// or NaN where none can be had (a mark outside the projection). Empty:
// distances are taken as measured (factor 1).
using GridScale = std::function<double(const PointCoordinates& mark)>;

// The factor of `scale` at `mark`: 1 for an empty `scale`, NaN for a mark
// that is not known or a factor that is not finite and above 0.
double GridFactorAt(const GridScale& scale, const PointCoordinates& mark);

// The height factor R / (R + h) for a mark `ellipsoidalHeight` metres above
// the ellipsoid (NaN for a height that is not finite).
double HeightFactor(double ellipsoidalHeight);

// The same factor `factor` at every mark (a combined factor given by hand).
GridScale ConstantGridScale(double factor);

// A projection's point scale factor at grid easting, northing (m): near 1,
// NaN where there is none.
using PointScaleAt = std::function<double(double easting, double northing)>;

// The combined factor of a projection: pointScale(E, N) times
// HeightFactor(h + geoidSeparation), h the mark's height (m; the geoid
// separation turns heights above the geoid into heights above the
// ellipsoid, 0 for ellipsoidal heights). NaN where either is not finite.
GridScale ProjectedGridScale(PointScaleAt pointScale, double geoidSeparation);

// `sighting` with its horizontal distance reduced to the grid by `factor`;
// a factor that is not finite leaves it as measured.
Sighting OnGrid(Sighting sighting, double factor);

}  // namespace r326
