// The grid scale factor of each station of the adjustment, taken at its
// approximate coordinates.

#include <cmath>
#include <cstdint>

#include "survey/approximate_coordinates.h"
#include "survey/grid_scale.h"

namespace r326 {

// Returns the settings with one grid factor for each station, indexed like the names of `set`. The
// factor depends on where the station is, so approximate coordinates have to be computed first.
AdjustmentSettings WithStationGridFactors(const ObservationSet& set, const StationTable& stations,
                                          const ControlTable& control,
                                          const AdjustmentSettings& settings)
{
    if (!settings.gridScale) return settings;
    AdjustmentSettings measured = settings;
    // Factors left from an earlier call must not influence the coordinates the new ones are taken
    // from.
    measured.stationGridFactors.clear();
    const Approximation approximation = ApproximateValues(set, stations, control, measured);
    AdjustmentSettings scaled = settings;
    // NaN marks a name without a factor: one that is no station, or whose role is neither Fixed
    // nor Network.
    scaled.stationGridFactors.assign(set.Names(), std::nan(""));
    for (std::uint32_t i = 0; i < set.Names(); ++i) {
        const ApproximatePoint& point = approximation.points[i];
        const bool located = point.role == PointRole::Fixed || point.role == PointRole::Network;
        if (!point.station || !located) continue;
        scaled.stationGridFactors[i] = GridFactorAt(
            settings.gridScale, {true, point.easting, point.northing, point.height});
    }
    return scaled;
}

}  // namespace r326
