#include "writers/gis/point_scale.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <ogr_spatialref.h>
#include <proj.h>

#include "writers/gis/gdal_errors.h"
#include "writers/gis/gis_crs.h"

namespace r326 {

namespace {

constexpr double kNoFactor = std::numeric_limits<double>::quiet_NaN();

struct ContextDeleter {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct PjDeleter {
    void operator()(PJ* pj) const { proj_destroy(pj); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Pj = std::unique_ptr<PJ, PjDeleter>;

// The projected system and the inverse projection to its geographic one,
// longitude and latitude in degrees.
class ProjPointScale final : public PointScale {
public:
    // `projected`: the projection (or the projected system) proj_factors takes.
    ProjPointScale(Context context, Pj projected, Pj toGeographic)
        : context_(std::move(context)),
          projected_(std::move(projected)),
          toGeographic_(std::move(toGeographic))
    {
    }

    double At(double easting, double northing) override
    {
        const PJ_COORD grid = proj_coord(easting, northing, 0.0, 0.0);
        const PJ_COORD geographic = proj_trans(toGeographic_.get(), PJ_FWD, grid);
        const double longitude = geographic.lp.lam, latitude = geographic.lp.phi;
        if (!std::isfinite(longitude) || !std::isfinite(latitude)) {
            proj_errno_reset(toGeographic_.get());
            return kNoFactor;
        }
        // proj_factors takes longitude and latitude in radians.
        const PJ_COORD position = proj_coord(proj_torad(longitude), proj_torad(latitude), 0.0, 0.0);
        const PJ_FACTORS factors = proj_factors(projected_.get(), position);
        if (proj_errno(projected_.get()) != 0) {
            proj_errno_reset(projected_.get());
            return kNoFactor;
        }
        return std::isfinite(factors.parallel_scale) ? factors.parallel_scale : kNoFactor;
    }

private:
    Context context_;
    Pj projected_, toGeographic_;
};

// PROJ's reason for the context's last failure.
std::string ProjReason(PJ_CONTEXT* context)
{
    const int error = proj_context_errno(context);
    const char* text = error != 0 ? proj_context_errno_string(context, error) : nullptr;
    return text != nullptr ? text : "PROJ cannot read it";
}

// `crs` as PROJ's WKT 2, through GDAL so that it reads what the writers
// read; empty with `check` set when GDAL cannot.
std::string WktOf(const std::string& crs, bool& projected, GisOptionCheck& check)
{
    RegisterDrivers();
    OGRSpatialReference srs;
    std::string reason;
    if (!ReadCrs(crs, srs, reason)) {
        check = {GisOptionFault::UnreadableCrs, reason};
        return {};
    }
    projected = srs.IsProjected();
    if (!projected) return {};
    QuietGdal quiet;
    std::string wkt;
    ExportWkt(srs, "FORMAT=WKT2_2019", wkt);
    if (wkt.empty()) {
        ThrowIfMemoryRanOut(errno);
        check = {GisOptionFault::UnreadableCrs, "it has no WKT 2: " + GdalReason()};
    }
    return wkt;
}

// Systems a projected one may lie inside and still be found: a bound
// compound system holds it two deep; deeper nesting is not a national grid.
constexpr int kMaxCrsNesting = 3;

// The horizontal projected system of `crs`: itself, the first part of a
// compound system, the source of a bound one; nullptr otherwise.
Pj HorizontalPart(PJ_CONTEXT* context, Pj crs)
{
    for (int depth = 0; crs && depth < kMaxCrsNesting; ++depth) {
        switch (proj_get_type(crs.get())) {
        case PJ_TYPE_PROJECTED_CRS: return crs;
        case PJ_TYPE_COMPOUND_CRS: crs.reset(proj_crs_get_sub_crs(context, crs.get(), 0)); break;
        case PJ_TYPE_BOUND_CRS: crs.reset(proj_get_source_crs(context, crs.get())); break;
        default: return nullptr;
        }
    }
    return nullptr;
}

// The projection of `projected` alone, as a PROJ operation that takes
// longitude and latitude in radians: proj_factors on a projected system
// builds that operation again on every call (and PROJ asserts, rather
// than fails, when memory runs out there). nullptr when PROJ cannot write
// the system as a PROJ string.
Pj ProjectionOf(PJ_CONTEXT* context, PJ* projected)
{
    const char* text = proj_as_proj_string(context, projected, PJ_PROJ_4, nullptr);
    if (text == nullptr) return nullptr;
    std::string definition = text;
    const std::string crsType = " +type=crs";
    if (const std::size_t at = definition.find(crsType); at != std::string::npos)
        definition.erase(at, crsType.size());
    Pj projection(proj_create(context, definition.c_str()));
    if (projection && proj_is_crs(projection.get())) return nullptr;
    return projection;
}

}  // namespace

std::unique_ptr<PointScale> CreatePointScale(const std::string& crs, GisOptionCheck& check)
{
    check = {};
    bool projected = false;
    const std::string wkt = WktOf(crs, projected, check);
    if (wkt.empty()) return nullptr;

    Context context(proj_context_create());
    if (!context) throw std::bad_alloc();
    proj_log_level(context.get(), PJ_LOG_NONE);
    Pj horizontal = HorizontalPart(context.get(), Pj(proj_create(context.get(), wkt.c_str())));
    Pj geographic;
    if (horizontal) geographic.reset(proj_crs_get_geodetic_crs(context.get(), horizontal.get()));
    Pj inverse;
    if (geographic)
        inverse.reset(proj_create_crs_to_crs_from_pj(context.get(), horizontal.get(),
                                                     geographic.get(), nullptr, nullptr));
    // Easting, northing in; longitude, latitude out, whatever the axes' order.
    Pj toGeographic;
    if (inverse) toGeographic.reset(proj_normalize_for_visualization(context.get(), inverse.get()));
    if (!toGeographic) {
        ThrowIfMemoryRanOut(errno);
        check = {GisOptionFault::UnreadableCrs,
                 "PROJ has no inverse projection for it: " + ProjReason(context.get())};
        return nullptr;
    }
    Pj projection = ProjectionOf(context.get(), horizontal.get());
    return std::make_unique<ProjPointScale>(std::move(context),
                                            projection ? std::move(projection) : std::move(horizontal),
                                            std::move(toGeographic));
}

}  // namespace r326
