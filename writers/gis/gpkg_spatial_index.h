#pragma once
// The spatial index of a GeoPackage's point tables, built in bulk.
//
// GDAL builds a table's index (the GeoPackage 1.2 "gpkg_rtree_index"
// extension: an SQLite R*Tree `rtree_<table>_<column>` and the triggers that
// keep it) by inserting the features one at a time, which splits nodes for
// every few of them and takes more than half of a GeoPackage run. Here the
// tree is packed instead: the features, read in one scan, are sorted along
// a Hilbert curve over the extent GDAL recorded for the table
// (text/external_sort.h: past a bound they go through a temporary file, so
// the memory stays flat), the leaves filled in that order, each level above
// from the one below, and the nodes written into the R*Tree's own tables;
// which leaf holds each feature is sorted by feature before it is written,
// so that the _rowid table grows at its end.
// The result is an R*Tree SQLite and GDAL read and update as their own:
// the same virtual table, node size, triggers and extension row.

#include <string>
#include <vector>

#include "writers/gis/gpkg_rows.h"

struct sqlite3;

namespace r326 {

// Turns off SQLite's memory statistics, which every allocation would
// otherwise update under one process-wide lock that GDAL's threads contend
// for. Call before anything opens an SQLite database (GDAL, PROJ); later
// it does nothing.
void TuneSqlite();

// Records the tallies of the tables whose rows went in through GpkgRows
// (RecordTallies), then builds the spatial index of each point table named
// in `tables` of the GeoPackage at `path`, whose tables were all created
// without one (GDAL's layer option SPATIAL_INDEX=NO), on GDAL's connection
// `db` in a transaction of the caller's, once GDAL has committed every row
// and written what it writes on closing (the metadata, the tables it
// creates then), and before it closes the file: no second connection
// opens the file and reads its pages again. Rows whose
// geometry is null, empty or not finite are not indexed (as the
// extension's triggers leave them out). Memory: one entry (24 bytes) per
// node above the leaves, some half a byte per feature, and the sorts' 16
// MiB at most. Throws Failure (Io, naming `path` and SQLite's or the
// system's reason) when the file or a temporary file cannot be read or
// written, std::bad_alloc when memory runs out; rolling the transaction
// back then leaves the file without the index.
void BuildPointIndexes(sqlite3* db, const std::string& path, const std::vector<std::string>& tables,
                       const std::vector<GpkgTally>& tallies);

}  // namespace r326
