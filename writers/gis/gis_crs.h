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

}  // namespace r326
