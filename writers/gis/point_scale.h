#pragma once
// The point scale factor of a projected coordinate system, from PROJ: the
// ratio of a short distance on the grid to the same distance on the
// ellipsoid, at a point given by its grid coordinates. The point's
// longitude and latitude come from the system's inverse projection. A
// national grid's projection is conformal (transverse Mercator, Lambert
// conformal conic, stereographic), its scale the same in every direction:
// the factor is PROJ's scale along the parallel.
//
// Only the GIS module has PROJ; the host reaches it through the module's
// entry (gis_module.h).

#include <memory>
#include <string>

#include "writers/gis/gis_formats.h"

namespace r326 {

class PointScale {
public:
    virtual ~PointScale() = default;
    // The point scale factor at grid `easting`, `northing` (m, in the
    // system's units and as easting, northing whatever its axis order):
    // near 1 (0.9996 on a UTM central meridian); NaN where the inverse
    // projection gives no position or PROJ no factor. One thread at a time.
    virtual double At(double easting, double northing) = 0;
};

// The point scale of `crs` (as CheckGisOptions reads it); for a compound
// system that of its horizontal part. nullptr with `check` None for a
// system that is not projected (geographic, or local without a
// projection); nullptr with UnreadableCrs and the reason when GDAL or PROJ
// cannot read it. Throws std::bad_alloc when memory ran out.
std::unique_ptr<PointScale> CreatePointScale(const std::string& crs, GisOptionCheck& check);

}  // namespace r326
