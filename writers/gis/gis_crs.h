#pragma once
// Inside the GIS writers: the coordinate system of a GIS file as GDAL
// reads it, and the transformation to WGS 84 longitude and latitude that
// GeoJSON and KML need.

#include <memory>
#include <string>

#include <ogr_spatialref.h>

namespace r326 {

// Reads `crs` as GDAL's SetFromUserInput does, axes in easting, northing
// order (or longitude, latitude). Returns false with GDAL's reason; throws
// std::bad_alloc when memory ran out.
bool ReadCrs(const std::string& crs, OGRSpatialReference& srs, std::string& reason);

// WGS 84, axes in longitude, latitude order.
OGRSpatialReference LonLatCrs();

// The transformation from `srs` to WGS 84 longitude and latitude; nullptr
// with GDAL's reason when PROJ has none; throws std::bad_alloc when memory
// ran out.
std::unique_ptr<OGRCoordinateTransformation> ToLonLat(const OGRSpatialReference& srs,
                                                      std::string& reason);

// `srs` as WKT in GDAL's `formatOption` ("FORMAT=WKT2_2019", ...): true
// when GDAL exports it, `wkt` then its text (left as it was where GDAL
// gives none). GDAL's reason for a failure stays its last error.
bool ExportWkt(const OGRSpatialReference& srs, const char* formatOption, std::string& wkt);

}  // namespace r326
