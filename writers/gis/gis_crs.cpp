/*
 * Turns the user's coordinate system text into a GDAL object, then checks it, exports it or builds
 * a transformation from it. CheckGisOptions and CrsAsEsriWkt register the drivers first and go
 * through ReadCrs. Failures come back as a reason or a fault, except exhausted memory, which is
 * thrown.
 */
#include "writers/gis/gis_crs.h"

#include <cerrno>
#include <memory>
#include <string>

#include "writers/gis/gdal_errors.h"
#include "writers/gis/gis_writer.h"

namespace r326 {

bool ReadCrs(const std::string& crs, OGRSpatialReference& srs, std::string& reason)
{
    // Clears errno and GDAL's last error, so the failure branch judges this call alone.
    QuietGdal quiet;
    if (srs.SetFromUserInput(crs.c_str()) != OGRERR_NONE) {
        ThrowIfMemoryRanOut(errno);
        reason = GdalReason();
        return false;
    }
    // Without this, a system such as EPSG:4326 would keep its authority's latitude, longitude
    // order and swap the coordinates.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return true;
}

OGRSpatialReference LonLatCrs()
{
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return wgs84;
}

std::unique_ptr<OGRCoordinateTransformation> ToLonLat(const OGRSpatialReference& srs,
                                                      std::string& reason)
{
    QuietGdal quiet;
    const OGRSpatialReference wgs84 = LonLatCrs();
    std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&srs, &wgs84));
    if (!transform) {
        ThrowIfMemoryRanOut(errno);
        reason = GdalReason();
    }
    return transform;
}

GisOptionCheck CheckGisOptions(GisFormat format, const std::string& path, const std::string& crs)
{
    if (path.empty()) return {GisOptionFault::NoFile, {}};
    if (IsLonLatFormat(format) && crs.empty()) return {GisOptionFault::NeedsCrs, {}};
    // An empty system passes here without GDAL being touched, as the formats that need one were
    // refused above.
    if (crs.empty()) return {};
    RegisterDrivers();
    OGRSpatialReference srs;
    std::string reason;
    if (!ReadCrs(crs, srs, reason)) return {GisOptionFault::UnreadableCrs, reason};
    // The transformation is built only to learn whether it exists, and dropped at once.
    if (IsLonLatFormat(format) && !ToLonLat(srs, reason))
        return {GisOptionFault::NoLonLatTransform, reason};
    return {};
}

GisOptionCheck CrsAsEsriWkt(const std::string& crs, std::string& wkt)
{
    RegisterDrivers();
    OGRSpatialReference srs;
    std::string reason;
    if (!ReadCrs(crs, srs, reason)) return {GisOptionFault::UnreadableCrs, reason};
    // ReadCrs's own guard ended on its return, so the export needs another.
    QuietGdal quiet;
    if (!ExportWkt(srs, "FORMAT=WKT1_ESRI", wkt)) {
        ThrowIfMemoryRanOut(errno);
        return {GisOptionFault::UnreadableCrs, "it has no ESRI WKT: " + GdalReason()};
    }
    return {};
}

bool ExportWkt(const OGRSpatialReference& srs, const char* formatOption, std::string& wkt)
{
    const char* const options[] = {formatOption, nullptr};
    char* text = nullptr;
    const OGRErr exported = srs.exportToWkt(&text, options);
    if (exported == OGRERR_NONE && text != nullptr) wkt = text;
    // Freed on failure too; CPLFree accepts null.
    CPLFree(text);
    return exported == OGRERR_NONE;
}

}  // namespace r326
