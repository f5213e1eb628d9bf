#pragma once
// Points into GIS and CAD: a writer for GeoPackage, GeoJSON, KML and DXF
// files, written through GDAL. The points of the job (JobPoints: each
// point name once, stations included, at its fixed, adjusted or mean
// coordinates) are 3D point features (Easting, Northing, Height) with the
// attributes Name, Code (texts as UTF-8), Determinations (integer) and
// SpreadMm (real; null without determinations); after an adjustment
// (`columns.precision`) also SdEasting, SdNorthing, SdHeight and the
// 1-sigma error ellipse, EllipseMajor and EllipseMinor (semi-axes, m) and
// EllipseBearing (of the semi-major axis, gon from north); null for a point
// the adjustment did not determine. Points without coordinates are left
// out and counted.
//
// The GeoPackage also keeps the records, one feature per record whose
// point has coordinates, at the coordinates of that determination, with
// the attributes StaName, PtName, Code (texts) and InstHeight,
// TargetHeight, SlopeDist, ZenithAngle, HorizDist, HorizAngle, VertDist
// (reals; a value that is not finite is null), and the precision
// attributes after an adjustment, and in a job of several downloads
// (`columns.source`) Source, the record's download (its path, or
// "<stdin>"). Records without coordinates are left out and counted.
//
// Per format:
// - gpkg: layer `observations` (the records), layer `points` and layer
//   `stations` (StaName, Code) for the stations with coordinates; in the
//   given system, or with an undefined one.
//   The download's header lines are the dataset's metadata (gpkg_metadata:
//   one item per line, KEY or HEADER_LINE_n, and TITLE, all of them in one
//   line) and TITLE is the description of the observations and the points. Features go in
//   transactions of 100,000, as GDAL's own translator writes them.
// - geojson: one layer (a GeoJSON file holds one), RFC 7946: WGS 84
//   longitude, latitude and the height, transformed from the given
//   coordinate system; the attribute Kind says "point" or "station"
//   (stations have StaName and Code). The layer, the collection's "name",
//   is named after the header lines (their values joined by ", "; "points"
//   without any) and they are its "description", one line each.
// - kml: a document named after the header lines as the GeoJSON layer is,
//   folder `points`, then folder `stations` (when there are any); each
//   placemark labelled with the point's or station's name (field Name);
//   WGS 84 as for GeoJSON, heights absolute.
// - dxf: written without GDAL (dxf_writer.h): points, labels and stations
//   on their CAD layers, no coordinate system.
//
// GeoJSON and KML go through GDAL's one standard output stream: one such
// writer at a time in a process.
//
// Records go to GDAL as they arrive (a GeoPackage's inserted on a thread of
// the writer's own with `columns.writeBehind`, write_behind.h, in the same
// order), the points one by one as the writer gets them (AddPoint, at the
// end of the run); the stations (a handful beside the points) are kept for
// the end, except in GeoJSON: KML folders cannot interleave. GDAL creates a
// GeoPackage, its layers and metadata; the rows of its layers go in through
// SQLite on GDAL's connection (gpkg_rows.h), and the layers get their
// spatial indexes once every row is in, packed in bulk
// (gpkg_spatial_index.h).
//
// A build without GDAL (the Windows build) has the same interface: every
// GIS format is a usage error there.

#include <cstddef>
#include <memory>
#include <string>

#include "writers/gis/gis_formats.h"
#include "writers/record_writer.h"

namespace r326 {

// True when this build writes the GIS formats (it has GDAL).
bool GisFormatsAvailable();

// Checks a GIS output in `format` to `path` (empty: none) with the
// coordinate system `crs` (empty: none) before the import: GIS formats in
// this build, an output file, a coordinate system GDAL reads, and for
// GeoJSON and KML one that transforms to WGS 84.
GisOptionCheck CheckGisOptions(GisFormat format, const std::string& path, const std::string& crs);

// The coordinate system `crs` (as CheckGisOptions reads it) as ESRI WKT 1,
// the text of the .prj file that GDAL's CSV driver and other GIS programs
// read beside a CSV file, into `wkt`. UnreadableCrs with GDAL's reason when
// GDAL cannot read it or write it so.
GisOptionCheck CrsAsEsriWkt(const std::string& crs, std::string& wkt);

class GisWriter : public RecordWriter {
public:
    // The records left out so far because their point has no coordinates
    // (or coordinates that are not finite).
    virtual std::size_t SkippedRecords() const = 0;
    // The points of the point list left out: they have no coordinates.
    virtual std::size_t SkippedPoints() const = 0;
};

// Creates `path` in `format` (replacing an existing file; the host refuses
// one unless told to replace it) with the coordinate system `crs` (empty:
// none), with the precision attributes when `columns.precision` (DXF has no
// place for them and ignores it); a feature always stands at its point's
// coordinates, whatever `columns.coordinates` says. Expects options
// CheckGisOptions accepted. Throws Failure: Usage when this build or GDAL
// has no writer for the format, CannotCreate when the file cannot be
// created; Write, Station and Finish throw Io when writing fails.
std::unique_ptr<GisWriter> CreateGisWriter(GisFormat format, const std::string& path,
                                           const std::string& crs, RecordColumns columns = {});

// Memory: a GDAL call that fails for want of it throws std::bad_alloc,
// whatever GDAL's message says (CPLE_OutOfMemory, SQLite's or PROJ's "out
// of memory", errno ENOMEM). Where GDAL cannot fail and would abort
// (CPLMalloc), `end` is called instead: it must not return (it removes
// what the process leaves and exits). nullptr: GDAL aborts.
void SetOutOfMemoryEnd(void (*end)());

}  // namespace r326
