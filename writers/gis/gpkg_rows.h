#pragma once
// The rows of a GeoPackage's point tables, written straight through SQLite.
//
// GDAL creates the file, each table (its fields, coordinate system and
// description) and the metadata; a GDAL feature per row costs more than
// SQLite's insert of it, so the rows go in here instead: one prepared
// INSERT on GDAL's own connection, inside GDAL's transaction, every value
// bound as GDAL binds it, the geometry as GDAL writes a point (the
// GeoPackage header "GP", version 0, flags for little-endian without an
// envelope, the table's srs id; then the point Z as little-endian ISO
// WKB). GDAL's layer never sees these rows: what it would keep about them
// (the feature count, the extent, the time of the last change) is tallied
// here and written once GDAL has closed the file (RecordTallies), as GDAL
// writes it when it closes a layer it wrote features to.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace r326 {

// What GDAL keeps of a table as its features are written: their count and
// their extent (none while the table is empty).
struct GpkgTally {
    std::string table;
    std::int64_t features = 0;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
};

class GpkgRows {
public:
    // Prepares the insert into `table` (created by GDAL, empty) on GDAL's
    // connection `db` of its geometry column and `fields` (the layer's
    // fields, in their order: field i is the i-th name). Before the first
    // row the table's feature count triggers are dropped and its count
    // cleared, as GDAL does before it writes features (RecordTallies puts
    // them back).
    GpkgRows(sqlite3* db, const std::string& table, const std::vector<std::string>& fields);
    ~GpkgRows();
    GpkgRows(const GpkgRows&) = delete;
    GpkgRows& operator=(const GpkgRows&) = delete;

    // Whether preparing failed: SQLite's reason is in the connection.
    bool Failed() const { return insert_ == nullptr; }

    // The values of the next row's field `field` (UTF-8 text up to its
    // first zero byte, copied; a real, null when it is not finite; an
    // integer; null). A field not set for a row is null.
    void Text(int field, const std::string& utf8);
    void Real(int field, double value);
    void Integer(int field, int value);
    void Null(int field);

    // Inserts the row at the point (x, y, z) and clears its values. False
    // when SQLite fails (its reason in the connection, errno the system's).
    bool Insert(double x, double y, double z);

    const GpkgTally& Tally() const { return tally_; }

private:
    sqlite3* db_;
    sqlite3_stmt* insert_ = nullptr;
    int srsId_ = 0;
    GpkgTally tally_;
};

// Writes the tally of each table with features as GDAL writes its layer's
// when it closes one it wrote features to: the feature count triggers, the
// extent, the last change (now, or GDAL's OGR_CURRENT_DATE) and the
// feature count, in the order given, on `db`, which holds the closed file;
// an empty table stays as GDAL created it. False with SQLite's reason in
// `db` when SQLite fails.
bool RecordTallies(sqlite3* db, const std::vector<GpkgTally>& tallies);

}  // namespace r326
