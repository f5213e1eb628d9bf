#pragma once
// The rows of a GeoPackage's point tables, written straight through SQLite.
//
// GDAL creates the file, each table (its fields, coordinate system and
// description) and the metadata; a GDAL feature per row costs more than
// SQLite's insert of it, so the rows go in here instead: prepared INSERTs
// on GDAL's own connection, inside GDAL's transaction, kRowsPerInsert
// rows a statement (SQLite's work per statement, AUTOINCREMENT's
// sqlite_sequence row among it, is most of a row's), every value
// bound as GDAL binds it, the geometry as GDAL writes a point (the
// GeoPackage header "GP", version 0, flags for little-endian without an
// envelope, the table's srs id; then the point Z as little-endian ISO
// WKB). GDAL's layer never sees these rows: what it would keep about them
// (the feature count, the extent, the time of the last change) is tallied
// here and written once GDAL has written what it writes on closing
// (RecordTallies), as GDAL writes it when it closes a layer it wrote
// features to.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace r326 {

// `name` as an SQL identifier: in double quotes, a double quote doubled.
std::string QuotedSqlName(const std::string& name);

// What GDAL keeps of a table as its features are written: their count and
// their extent (none while the table is empty).
struct GpkgTally {
    std::string table;
    std::int64_t features = 0;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
};

class GpkgRows {
public:
    // Rows one INSERT statement writes; the last few of a table go one a
    // statement.
    static constexpr int kRowsPerInsert = 64;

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
    bool Failed() const { return many_ == nullptr || one_ == nullptr; }

    // The values of the next row's field `field` (UTF-8 text up to its
    // first zero byte, copied; a real, null when it is not finite; an
    // integer; null). A field not set for a row is null.
    void Text(int field, const std::string& utf8);
    void Real(int field, double value);
    void Integer(int field, int value);
    void Null(int field);

    // Adds the row at the point (x, y, z), its values set before; the
    // rows go to SQLite kRowsPerInsert at a time. False when SQLite fails
    // (its reason in the connection, errno the system's).
    bool Insert(double x, double y, double z);
    // Inserts the rows held: before the transaction commits and before
    // anything reads the table.
    bool Flush();

    // The rows inserted and held, and their extent.
    const GpkgTally& Tally() const { return tally_; }

private:
    // A field's value of a row held.
    struct Value {
        enum class Kind { Null, Text, Real, Integer } kind = Kind::Null;
        double real = 0.0;
        int integer = 0;
        std::string text;
    };
    // The geometry blob: header 8 bytes, WKB's order and type 5, x, y, z.
    static constexpr std::size_t kBlobBytes = 8 + 1 + 4 + 3 * 8;

    Value& At(int field) { return values_[held_ * fields_ + static_cast<std::size_t>(field)]; }
    // Binds held row `row` to `statement` from parameter `first` on.
    void Bind(sqlite3_stmt* statement, std::size_t row, int first) const;
    bool Run(sqlite3_stmt* statement);

    sqlite3* db_;
    std::size_t fields_;
    sqlite3_stmt* many_ = nullptr;  // kRowsPerInsert rows
    sqlite3_stmt* one_ = nullptr;   // one row
    int srsId_ = 0;
    bool triggersDropped_ = false;
    std::size_t held_ = 0;  // rows added, not yet inserted
    std::vector<Value> values_;  // kRowsPerInsert rows of fields_
    std::vector<std::array<unsigned char, kBlobBytes>> blobs_;
    GpkgTally tally_;
};

// Writes the tally of each table with features as GDAL writes its layer's
// when it closes one it wrote features to: the feature count triggers, the
// extent, the last change (now, or GDAL's OGR_CURRENT_DATE) and the
// feature count, in the order given, on `db` (GDAL's connection, GDAL done);
// an empty table stays as GDAL created it. False with SQLite's reason in
// `db` when SQLite fails.
bool RecordTallies(sqlite3* db, const std::vector<GpkgTally>& tallies);

}  // namespace r326
