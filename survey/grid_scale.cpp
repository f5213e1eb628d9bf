/*
 * Gives each station one factor for its distances; a failure travels as NaN up to OnGrid, which
 * then leaves the distance unscaled.
 */
#include "survey/grid_scale.h"

#include <cmath>
#include <utility>

#include "geometry/angle_constants.h"

namespace r326 {

double GridFactorAt(const GridScale& scale, const PointCoordinates& mark)
{
    // Tested before the mark, so without a grid even an unknown mark gives 1, not NaN.
    if (!scale) return 1.0;
    if (!mark.known) return std::nan("");
    const double factor = scale(mark);
    return std::isfinite(factor) && factor > 0.0 ? factor : std::nan("");
}

double HeightFactor(double ellipsoidalHeight)
{
    if (!std::isfinite(ellipsoidalHeight)) return std::nan("");
    return kEarthRadiusMetres / (kEarthRadiusMetres + ellipsoidalHeight);
}

GridScale ConstantGridScale(double factor)
{
    return [factor](const PointCoordinates& /*mark*/) { return factor; };
}

GridScale ProjectedGridScale(PointScaleAt pointScale, double geoidSeparation)
{
    return [pointScale = std::move(pointScale), geoidSeparation](const PointCoordinates& mark) {
        // Ignores mark.known, which GridFactorAt checks before calling.
        return pointScale(mark.easting, mark.northing) * HeightFactor(mark.height + geoidSeparation);
    };
}

Sighting OnGrid(Sighting sighting, double factor)
{
    // A factor of 1.0004 turns 100 m into 100.04 m.
    if (std::isfinite(factor)) sighting.horizDist *= factor;
    return sighting;
}

}  // namespace r326
