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

// The names --format takes for them, for the help text.
inline constexpr const char* kGisFormatNames = "gpkg|geojson|kml|dxf";

// The format named `name` ("gpkg", "geojson", "kml", "dxf"; exact, lower
// case), or nothing for any other name.
std::optional<GisFormat> ParseGisFormat(std::string_view name);

// The --format name of `format`.
const char* GisFormatName(GisFormat format);

// True for the formats whose coordinates are WGS 84 longitude and latitude
// by their own standard (GeoJSON, KML): they need --crs to transform to it.
bool IsLonLatFormat(GisFormat format);

// The note the host prints after writing `path` when it carries no
// coordinate system: a GeoPackage or DXF without --crs (local coordinates),
// or a DXF with one (DXF has no place for it). Empty when there is nothing
// to say.
std::string GisCrsNote(GisFormat format, const std::string& path, const std::string& crs);

// The one warning about the records left out of `path` because their
// points have no coordinates; empty when `skipped` is 0.
std::string SkippedRecordsWarning(std::size_t skipped, const std::string& path);

}  // namespace r326
