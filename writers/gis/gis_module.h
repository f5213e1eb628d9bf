#pragma once
// The GIS writers as a loadable module: the one export through which the
// reference host reaches them, so that only a run that writes a GIS format
// maps GDAL.

#include <memory>
#include <string>

#include "writers/gis/gis_formats.h"
#include "writers/gis/gis_writer.h"
#include "writers/gis/point_scale.h"

namespace r326 {

// The exported name of the module's entry.
inline constexpr const char* kGisModuleEntryName = "r326_gis_entry";

// The module's functions, as gis_writer.h declares them.
struct GisModuleEntry {
    GisOptionCheck (*checkOptions)(GisFormat format, const std::string& path, const std::string& crs);
    std::unique_ptr<GisWriter> (*createWriter)(GisFormat format, const std::string& path,
                                               const std::string& crs, RecordColumns columns);
    void (*setOutOfMemoryEnd)(void (*end)());  // nullptr where there is no GDAL
    GisOptionCheck (*crsAsEsriWkt)(const std::string& crs, std::string& wkt);  // nullptr: no GDAL
    // CreatePointScale, as point_scale.h declares it; nullptr: no PROJ.
    std::unique_ptr<PointScale> (*createPointScale)(const std::string& crs, GisOptionCheck& check);
};

}  // namespace r326

// The entry of the module: its functions, for the life of the process.
extern "C" const r326::GisModuleEntry* r326_gis_entry();
