#pragma once
// The GIS formats of the reference host, from the module r326_gis, which is
// loaded the first time a GIS format is asked for, and the host's words
// about them. Without the module (the Windows build, a Linux build without
// GDAL, or a module that cannot be loaded) every GIS format but DXF is a
// usage error that gives the loader's reason. DXF is written by the host
// itself, without GDAL, in every build.

#include <memory>
#include <string>

#include "writers/gis/gis_formats.h"
#include "writers/gis/gis_module.h"

namespace r326 {

// The GIS writers of the module, loaded the first time they are asked
// for: its CheckGisOptions and CreateGisWriter; for DXF the host's own.
// Throws Failure Usage, "--format NAME: REASON", when there are none.
const GisModuleEntry& GisWriters(GisFormat format);

// The usage error, naming the options, for what CheckGisOptions found
// about --format `format` with --crs `crs`; empty when it found nothing.
std::string GisOptionsError(GisFormat format, const std::string& crs, const GisOptionCheck& check);

// The .prj text (ESRI WKT 1) of `crs` from the GIS module, for a CSV file.
// Throws Failure Usage with GisOptionsError's words when GDAL cannot read
// `crs`; empty, with `reason` set, when this build or process has no GIS
// module.
std::string PrjTextOf(const std::string& crs, std::string& reason);

// The point scale of `crs` from the GIS module (see point_scale.h):
// nullptr for a system that is not projected. Throws Failure Usage with
// GisOptionsError's words when GDAL cannot read `crs`; nullptr, with
// `reason` set, when this build or process has no GIS module.
std::unique_ptr<PointScale> PointScaleOf(const std::string& crs, std::string& reason);

// The note the host prints after writing `path` when it carries no
// coordinate system: a GeoPackage or DXF without --crs (local coordinates),
// or a DXF with one (DXF has no place for it). Empty when there is nothing
// to say.
std::string GisCrsNote(GisFormat format, const std::string& path, const std::string& crs);

}  // namespace r326
