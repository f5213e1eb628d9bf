#pragma once
// The GIS and CAD formats of the reference host (GeoPackage, GeoJSON, KML,
// DXF): their names on the command line and the notes and warnings the host
// prints about them. Nothing here needs GDAL, so a build without it still
// knows the names and can refuse them clearly.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace r326 {

enum class GisFormat { Gpkg, GeoJson, Kml, Dxf };

// Their names, lower case, for the help text.
inline constexpr const char* kGisFormatNames = "gpkg|geojson|kml|dxf";

// The format named `name` ("gpkg", "geojson", "kml", "dxf"; exact, lower
// case), or nothing for any other name.
std::optional<GisFormat> ParseGisFormat(std::string_view name);

// The name of `format`, lower case ("gpkg").
const char* GisFormatName(GisFormat format);

// True for the formats whose coordinates are WGS 84 longitude and latitude
// by their own standard (GeoJSON, KML): they need the points' own coordinate system to transform to it.
bool IsLonLatFormat(GisFormat format);

// The format's own name for people ("GeoPackage", "GeoJSON", "KML", "DXF").
const char* GisFormatDisplayName(GisFormat format);

// What the checks of a GIS output before the import found.
enum class GisOptionFault {
    None,
    Unavailable,        // this build or process has no GIS writers (reason: why)
    NoFile,             // the format needs an output file
    NeedsCrs,           // GeoJSON and KML need the points' own coordinate system
    UnreadableCrs,      // GDAL does not read the coordinate system (reason: GDAL's)
    NoLonLatTransform,  // it cannot be transformed to WGS 84 (reason: GDAL's)
};
struct GisOptionCheck {
    GisOptionFault fault = GisOptionFault::None;
    std::string reason;  // GDAL's or the loader's words, where the fault has them
};

// The one warning about the records left out of `path` because their
// points have no coordinates; empty when `skipped` is 0.
std::string SkippedRecordsWarning(std::size_t skipped, const std::string& path);
// The same about the points of a point list.
std::string SkippedPointsWarning(std::size_t skipped, const std::string& path);

}  // namespace r326
