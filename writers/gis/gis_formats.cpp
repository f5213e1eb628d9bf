/*
 * Maps the GIS format names to GisFormat values and back, and words the warnings about records and
 * points left out of a file. ParseGisFormat and GisFormatName are inverses, so their spellings
 * must change together.
 */
#include "writers/gis/gis_formats.h"

namespace r326 {

std::optional<GisFormat> ParseGisFormat(std::string_view name)
{
    if (name == "gpkg") return GisFormat::Gpkg;
    if (name == "geojson") return GisFormat::GeoJson;
    if (name == "kml") return GisFormat::Kml;
    if (name == "dxf") return GisFormat::Dxf;
    return std::nullopt;
}

const char* GisFormatName(GisFormat format)
{
    switch (format) {
    case GisFormat::Gpkg: return "gpkg";
    case GisFormat::GeoJson: return "geojson";
    case GisFormat::Kml: return "kml";
    case GisFormat::Dxf: return "dxf";
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new one is not handled.
    return "";
}

bool IsLonLatFormat(GisFormat format)
{
    return format == GisFormat::GeoJson || format == GisFormat::Kml;
}

const char* GisFormatDisplayName(GisFormat format)
{
    switch (format) {
    case GisFormat::Gpkg: return "GeoPackage";
    case GisFormat::GeoJson: return "GeoJSON";
    case GisFormat::Kml: return "KML";
    case GisFormat::Dxf: return "DXF";
    }
    return "";
}

std::string SkippedRecordsWarning(std::size_t skipped, const std::string& path)
{
    if (skipped == 0) return {};
    const std::string count = std::to_string(skipped);
    // The parentheses are needed because ?: binds looser than +. 1 gives "1 record has ... is left
    // out", 2 gives "2 records have ... are left out".
    return "warning: " + count + (skipped == 1 ? " record has" : " records have") +
           " no coordinates and " + (skipped == 1 ? "is" : "are") + " left out of '" + path +
           "'";
}

std::string SkippedPointsWarning(std::size_t skipped, const std::string& path)
{
    if (skipped == 0) return {};
    const std::string count = std::to_string(skipped);
    // The text ends without a newline.
    return "warning: " + count + (skipped == 1 ? " point has" : " points have") +
           " no coordinates and " + (skipped == 1 ? "is" : "are") + " left out of '" + path +
           "'";
}

}  // namespace r326
