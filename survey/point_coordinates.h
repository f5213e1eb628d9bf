#pragma once
// The coordinates of an observed point, as the outputs show them beside its
// record.

#include <cmath>

namespace r326 {

// Easting, northing and height of a point, in the unit of the data; `known`
// is false when the point's station has no coordinates (the outputs then
// leave the three blank).
struct PointCoordinates {
    bool known = false;
    double easting = 0.0;
    double northing = 0.0;
    double height = 0.0;
};

// True when `point` is known and its easting, northing and height are all
// finite: a point an output can place.
inline bool HasFiniteCoordinates(const PointCoordinates& point)
{
    return point.known && std::isfinite(point.easting) && std::isfinite(point.northing) &&
           std::isfinite(point.height);
}

}  // namespace r326
