#pragma once
// The GIS formats of the reference host, from the module r326_gis, which is
// loaded the first time a GIS format is asked for. Without the module (the
// Windows build, or a Linux build without GDAL) every GIS format is a usage
// error: "this build has no GIS formats".

#include <memory>
#include <string>

#include "writers/gis/gis_formats.h"
#include "writers/gis/gis_writer.h"

namespace r326 {

// CheckGisOptions of the module: the usage error text, or empty when the
// options are fine.
std::string CheckGisOutput(GisFormat format, const std::string& path, const std::string& crs);

// CreateGisWriter of the module; throws Failure as that does (exit 64
// without the module).
std::unique_ptr<GisWriter> CreateGisOutput(GisFormat format, const std::string& path,
                                           const std::string& crs);

}  // namespace r326
