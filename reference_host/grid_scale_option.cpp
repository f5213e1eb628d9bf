/*
 * Chooses how a run's horizontal distances are scaled: not at all, by one constant, or by the
 * projection's scale at each place. A factor given by hand is settled first, so the GIS module is
 * asked only when a --crs has to be looked up. The projection's scale then goes, behind its lock,
 * into the function handed to ProjectedGridScale.
 */
#include "reference_host/grid_scale_option.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "reference_host/gis_loader.h"
#include "text/error_kind.h"
#include "writers/gis/point_scale.h"

namespace r326 {

namespace {

Failure UsageError(const std::string& message)
{
    return Failure{ErrorKind::Usage, message};
}

// The module's point scale behind a lock: the survey and the adjustment
// may ask from different threads.
struct SharedPointScale {
    std::unique_ptr<PointScale> scale;
    std::mutex lock;
};

}  // namespace

GridScale GridScaleOf(const Options& options)
{
    if (options.scaleFactorGiven) {
        if (options.geoidSeparationGiven)
            throw UsageError("--geoid-separation has no use beside --scale-factor, which gives the "
                             "combined factor with the height in it");
        // The comparison is exact: 1 gives the empty scale, 0.9996 a constant one.
        if (!options.GivesCoordinates() || options.scaleFactor == 1.0) return {};
        return ConstantGridScale(options.scaleFactor);
    }
    if (options.crs.empty()) {
        if (options.geoidSeparationGiven)
            throw UsageError("--geoid-separation needs --crs naming a projected coordinate system");
        return {};
    }
    // With a geoid separation the lookup goes on even if nothing is reduced, since only it can
    // tell whether the --crs is projected.
    if (!options.ReducesToGrid() && !options.geoidSeparationGiven) return {};

    std::string unavailable;
    std::unique_ptr<PointScale> scale = PointScaleOf(options.crs, unavailable);
    // A null scale has two meanings, so the reason is tested first: with one the module could not
    // answer, without one the system is not projected.
    if (!unavailable.empty())
        throw UsageError("--crs '" + options.crs +
                         "': reducing distances to its grid needs the projection's scale "
                         "factor from the GIS module, and " + unavailable +
                         "; give the combined factor with --scale-factor K (--scale-factor 1: "
                         "distances as measured)");
    if (!scale) {
        if (options.geoidSeparationGiven)
            throw UsageError("--geoid-separation needs --crs naming a projected coordinate system, "
                             "and '" + options.crs + "' is not projected");
        return {};
    }
    if (!options.ReducesToGrid()) return {};
    // A lambda that owned the unique_ptr or the mutex could not be copied; through the shared_ptr
    // its copies use one scale and one lock.
    auto shared = std::make_shared<SharedPointScale>();
    shared->scale = std::move(scale);
    return ProjectedGridScale(
        [shared](double easting, double northing) {
            const std::lock_guard<std::mutex> held(shared->lock);
            return shared->scale->At(easting, northing);
        },
        options.geoidSeparation);
}

}  // namespace r326
