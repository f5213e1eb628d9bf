// A GeoPackage point table's rows through one prepared INSERT on GDAL's
// connection, and GDAL's bookkeeping of them once GDAL is done with the file.

#include "writers/gis/gpkg_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <sqlite3.h>

namespace r326 {
namespace {

// The GeoPackage geometry header: magic "GP", version 0, flags (bit 0:
// little-endian; bits 1-3: no envelope, as GDAL writes a point), then the
// srs id (4 bytes).
constexpr unsigned char kMagic0 = 'G';
constexpr unsigned char kMagic1 = 'P';
constexpr unsigned char kVersion = 0;
constexpr unsigned char kLittleEndianNoEnvelope = 0x01;
// WKB: the byte order (1: little-endian), the ISO type of a point Z, then
// x, y and z.
constexpr unsigned char kWkbLittleEndian = 1;
// ISO WKB adds 1000 to a type for Z, so point (1) becomes 1001, which goes out as the bytes E9 03
// 00 00.
constexpr std::uint32_t kWkbPointZ = 1001;

// Shifting the value instead of copying its memory gives little-endian bytes on any host, as the
// flags and the WKB byte order announce.
void PutUint32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutDouble(unsigned char* at, double value)
{
    // A double cannot be shifted, so its bits are copied into an integer first; 1.0 becomes six
    // zero bytes, then F0 3F.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Runs `sql` (made by sqlite3_mprintf, freed here); false when it fails.
bool Execute(sqlite3* db, char* sql)
{
    // sqlite3_mprintf returns null when memory runs out; checking here lets callers pass its
    // result straight in.
    if (sql == nullptr) return false;
    const bool done = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_free(sql);
    return done;
}

// The srs id GDAL gave the table's geometry column; 0 (undefined
// geographic) when it cannot be read, as the prepare then fails too.
int SrsIdOf(sqlite3* db, const std::string& table)
{
    sqlite3_stmt* query = nullptr;
    int srsId = 0;
    if (sqlite3_prepare_v2(db, "SELECT srs_id FROM gpkg_geometry_columns WHERE lower(table_name) = lower(?)",
                           -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(query, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(query) == SQLITE_ROW) srsId = sqlite3_column_int(query, 0);
    }
    sqlite3_finalize(query);
    return srsId;
}

// The table's geometry column as GDAL registered it. Without a registered row the name stays
// "geom", and if the table has no such column the INSERT fails to prepare, which Failed() reports.
std::string ColumnOf(sqlite3* db, const std::string& table)
{
    sqlite3_stmt* query = nullptr;
    std::string column = "geom";
    if (sqlite3_prepare_v2(db, "SELECT column_name FROM gpkg_geometry_columns WHERE lower(table_name) = lower(?)",
                           -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(query, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // into `column` before that.
        if (sqlite3_step(query) == SQLITE_ROW)
            column = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    }
    sqlite3_finalize(query);
    return column;
}

// GDAL's feature count triggers of `table`, as GDAL creates them.
bool CreateCountTriggers(sqlite3* db, const char* table)
{
    // %w doubles double quotes for a name inside "...", %q doubles single quotes for a literal
    // inside '...'; the two are not interchangeable.
    return Execute(db, sqlite3_mprintf("CREATE TRIGGER \"trigger_insert_feature_count_%w\" "
                                   "AFTER INSERT ON \"%w\" "
                                   "BEGIN UPDATE gpkg_ogr_contents SET feature_count = "
                                   "feature_count + 1 WHERE lower(table_name) = lower('%q'); END;",
                                   table, table, table)) &&
           Execute(db, sqlite3_mprintf("CREATE TRIGGER \"trigger_delete_feature_count_%w\" "
                                   "AFTER DELETE ON \"%w\" "
                                   "BEGIN UPDATE gpkg_ogr_contents SET feature_count = "
                                   "feature_count - 1 WHERE lower(table_name) = lower('%q'); END;",
                                   table, table, table));
}

// The time GDAL writes as a table's last change: its configured current
// date, or now.
std::string CurrentDateSql()
{
    const char* date = CPLGetConfigOption("OGR_CURRENT_DATE", nullptr);
    if (date == nullptr) return "strftime('%Y-%m-%dT%H:%M:%fZ','now')";
    // The result is an SQL expression that RecordTally splices in with a plain %s, so a configured
    // date has to be quoted here.
    char* quoted = sqlite3_mprintf("'%q'", date);
    std::string sql = quoted != nullptr ? quoted : "''";
    sqlite3_free(quoted);
    return sql;
}

// Expects a table with at least one row, since an empty tally's extent is still infinite. The rows
// are already in when the triggers return, so these count later changes only, and the final UPDATE
// sets the total outright. The first failure stops the rest.
bool RecordTally(sqlite3* db, const GpkgTally& tally, const std::string& now)
{
    const char* table = tally.table.c_str();
    return CreateCountTriggers(db, table) &&
           Execute(db, sqlite3_mprintf("UPDATE gpkg_contents SET min_x = %.18g, min_y = %.18g, "
                                   "max_x = %.18g, max_y = %.18g "
                                   "WHERE lower(table_name) = lower('%q') AND "
                                   "Lower(data_type) = 'features'",
                                   tally.minX, tally.minY, tally.maxX, tally.maxY, table)) &&
           Execute(db, sqlite3_mprintf("UPDATE gpkg_contents SET last_change = %s "
                                   "WHERE lower(table_name) = lower('%q')",
                                   now.c_str(), table)) &&
           Execute(db, sqlite3_mprintf("UPDATE gpkg_ogr_contents SET feature_count = %lld "
                                   "WHERE lower(table_name) = lower('%q')",
                                   static_cast<long long>(tally.features), table));
}

}  // namespace

std::string QuotedSqlName(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Parameters run row by row, the geometry first and then the fields: with 2 fields a row is "(?,
// ?, ?)" and the 64-row statement has 192 parameters. More fields or rows per statement bring that
// number closer to SQLite's limit, beyond which preparing fails.
GpkgRows::GpkgRows(sqlite3* db, const std::string& table, const std::vector<std::string>& fields)
    : db_(db),
      fields_(fields.size()),
      srsId_(SrsIdOf(db, table)),
      values_(kRowsPerInsert * fields.size()),
      blobs_(kRowsPerInsert)
{
    tally_.table = table;
    std::string head = "INSERT INTO " + QuotedSqlName(table) + " (" + QuotedSqlName(ColumnOf(db, table));
    for (const std::string& field : fields) head += ", " + QuotedSqlName(field);
    std::string row = "(?";
    for (std::size_t i = 0; i < fields.size(); ++i) row += ", ?";
    row += ")";
    std::string many = head + ") VALUES " + row;
    for (int i = 1; i < kRowsPerInsert; ++i) many += ", " + row;
    const std::string one = head + ") VALUES " + row;
    if (sqlite3_prepare_v2(db, many.c_str(), -1, &many_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, one.c_str(), -1, &one_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(many_);
        many_ = nullptr;
    }
}

// Rows still held are not written here, so Flush has to come first. The statements must be
// finalized before the connection closes, so this object has to go before it.
GpkgRows::~GpkgRows()
{
    sqlite3_finalize(many_);
    sqlite3_finalize(one_);
}

void GpkgRows::Text(int field, const std::string& utf8)
{
    // As GDAL binds a field's text: up to its first zero byte.
    Value& value = At(field);
    value.kind = Value::Kind::Text;
    value.text.assign(utf8.c_str());
}

void GpkgRows::Real(int field, double real)
{
    Value& value = At(field);
    // SQLite turns a NaN into null by itself but would store an infinity, so both are caught here.
    value.kind = std::isfinite(real) ? Value::Kind::Real : Value::Kind::Null;
    value.real = real;
}

void GpkgRows::Integer(int field, int integer)
{
    Value& value = At(field);
    value.kind = Value::Kind::Integer;
    value.integer = integer;
}

// Needed only to take back a value set earlier for the same row, as Flush leaves every slot null.
void GpkgRows::Null(int field) { At(field).kind = Value::Kind::Null; }

bool GpkgRows::Insert(double x, double y, double z)
{
    // The blob is filled at fixed offsets: header 0-3, srs id 4-7, byte order 8, type 9-12, then x
    // at 13, y at 21 and z at 29, ending at 37 bytes, which is kBlobBytes.
    unsigned char* blob = blobs_[held_].data();
    blob[0] = kMagic0;
    blob[1] = kMagic1;
    blob[2] = kVersion;
    blob[3] = kLittleEndianNoEnvelope;
    // The cast keeps the bits of a negative id: -1 is written as FF FF FF FF.
    PutUint32(blob + 4, static_cast<std::uint32_t>(srsId_));
    blob[8] = kWkbLittleEndian;
    PutUint32(blob + 9, kWkbPointZ);
    PutDouble(blob + 13, x);
    PutDouble(blob + 21, y);
    PutDouble(blob + 29, z);
    ++tally_.features;
    // The argument order matters: with the tally first, a NaN coordinate compares false and leaves
    // the extent as it was; swapped, the NaN would replace it.
    tally_.minX = std::min(tally_.minX, x);
    tally_.minY = std::min(tally_.minY, y);
    tally_.maxX = std::max(tally_.maxX, x);
    tally_.maxY = std::max(tally_.maxY, y);
    // Moving held_ on also points the setters at the next row's slots. The 64th row triggers the
    // flush, so a false here may concern any of the rows held.
    return ++held_ < static_cast<std::size_t>(kRowsPerInsert) || Flush();
}

void GpkgRows::Bind(sqlite3_stmt* statement, std::size_t row, int first) const
{
    // SQLITE_STATIC makes SQLite read these buffers in place, so the row's blob and texts must
    // stay unchanged until Run has stepped the statement.
    sqlite3_bind_blob(statement, first, blobs_[row].data(), static_cast<int>(kBlobBytes), SQLITE_STATIC);
    for (std::size_t field = 0; field < fields_; ++field) {
        const Value& value = values_[row * fields_ + field];
        // With 3 fields a row takes 4 parameters: row 2 starts at 9 with its geometry, and its
        // fields are 10 to 12.
        const int parameter = first + 1 + static_cast<int>(field);
        switch (value.kind) {
        // Nulls are bound explicitly because sqlite3_reset keeps old bindings; skipping one would
        // repeat the value of an earlier row.
        case Value::Kind::Null: sqlite3_bind_null(statement, parameter); break;
        case Value::Kind::Text:
            sqlite3_bind_text(statement, parameter, value.text.c_str(), static_cast<int>(value.text.size()),
                              SQLITE_STATIC);
            break;
        case Value::Kind::Real: sqlite3_bind_double(statement, parameter, value.real); break;
        case Value::Kind::Integer: sqlite3_bind_int(statement, parameter, value.integer); break;
        }
    }
}

bool GpkgRows::Run(sqlite3_stmt* statement)
{
    const int result = sqlite3_step(statement);
    // Reset even after a failure: SQLite refuses new bindings on a statement that has not been
    // reset.
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
}

bool GpkgRows::Flush()
{
    // A table that never gets a row keeps its triggers and count, which is why RecordTallies can
    // skip it.
    if (held_ == 0) return true;
    // GDAL's triggers would update the count row by row: gone until the end.
    if (!triggersDropped_) {
        const char* table = tally_.table.c_str();
        if (!Execute(db_, sqlite3_mprintf("DROP TRIGGER \"trigger_insert_feature_count_%w\"", table)) ||
            !Execute(db_, sqlite3_mprintf("DROP TRIGGER \"trigger_delete_feature_count_%w\"", table)) ||
            !Execute(db_, sqlite3_mprintf("UPDATE gpkg_ogr_contents SET feature_count = NULL WHERE "
                                      "lower(table_name )= lower('%q')",
                                      table)))
            return false;
        triggersDropped_ = true;
    }
    const int parameters = static_cast<int>(fields_) + 1;
    bool done = true;
    // The large statement fits a full batch only. A flush after 100,000 rows finds 1,562 batches
    // (99,968 rows) already written and sends the last 32 one by one.
    if (held_ == static_cast<std::size_t>(kRowsPerInsert)) {
        for (std::size_t row = 0; row < held_; ++row)
            Bind(many_, row, 1 + static_cast<int>(row) * parameters);
        done = Run(many_);
    } else {
        for (std::size_t row = 0; row < held_ && done; ++row) {
            Bind(one_, row, 1);
            done = Run(one_);
        }
    }
    // Done after a failure too: the rows are given up while the tally still counts them, so a
    // failed flush cannot be retried. Texts keep their buffers for the next batch.
    for (Value& value : values_) value.kind = Value::Kind::Null;
    held_ = 0;
    return done;
}

// Call it after the last Flush of each table: a row inserted later would fire the restored
// triggers. A failure leaves the tables before it already updated, unless the caller rolls back.
bool RecordTallies(sqlite3* db, const std::vector<GpkgTally>& tallies)
{
    const std::string now = CurrentDateSql();
    for (const GpkgTally& tally : tallies)
        if (tally.features > 0 && !RecordTally(db, tally, now)) return false;
    return true;
}

}  // namespace r326
