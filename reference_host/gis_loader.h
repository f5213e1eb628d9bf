#pragma once
// The GIS formats of the reference host, from the module r326_gis, which is
// loaded the first time a GIS format is asked for, and the host's words
// about them. Without the module (the Windows build, a Linux build without
// GDAL, or a module that cannot be loaded) every GIS format is a usage
// error that gives the loader's reason.

#include <cstddef>
#include <memory>
#include <string>

#include "writers/gis/gis_formats.h"
#include "writers/gis/gis_writer.h"

namespace r326 {

// Checks --format `format` with -o `path` (empty: none) and --crs `crs`
// (empty: none) before the import. Returns the usage error, naming the
// options, or an empty text when they are fine.
std::string CheckGisOutput(GisFormat format, const std::string& path, const std::string& crs);

// CreateGisWriter of the module; throws Failure as that does (Usage, with
// the loader's reason, without the module).
std::unique_ptr<GisWriter> CreateGisOutput(GisFormat format, const std::string& path,
                                           const std::string& crs);

// The note the host prints after writing `path` when it carries no
// coordinate system: a GeoPackage or DXF without --crs (local coordinates),
// or a DXF with one (DXF has no place for it). Empty when there is nothing
// to say.
std::string GisCrsNote(GisFormat format, const std::string& path, const std::string& crs);

}  // namespace r326
