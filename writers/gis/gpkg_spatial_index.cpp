// The packed spatial index of a GeoPackage's point tables: a Hilbert-sorted
// bottom-up build written straight into SQLite's R*Tree tables.

#include "writers/gis/gpkg_spatial_index.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "text/error_kind.h"
#include "text/external_sort.h"
#include "writers/gis/gdal_errors.h"

namespace r326 {
namespace {

// The extension's name and definition, as GeoPackage 1.2 writes them.
constexpr const char* kExtensionName = "gpkg_rtree_index";
constexpr const char* kExtensionDefinition = "http://www.geopackage.org/spec120/#extension_rtree";
// Bytes of a node's header: the tree's depth (root only) and its count of cells.
constexpr std::size_t kNodeHeaderBytes = 4;
// Bytes of a cell's id (64 bits) and of each of its box's four 32-bit
// floats, which follow it as minx, maxx, miny, maxy.
constexpr std::size_t kCellIdBytes = 8;
constexpr std::size_t kCellFloatBytes = 4;
// Bytes of a cell: the id and the four floats.
constexpr std::size_t kCellBytes = kCellIdBytes + 4 * kCellFloatBytes;
// The root's node number in SQLite's R*Tree; the nodes below follow it.
constexpr std::int64_t kRootNode = 1;
// Cells per side of the Hilbert curve's grid: 2^16, a 32-bit key.
constexpr std::uint32_t kHilbertSide = 1u << 16;
// Features sorted along the curve in memory at a time: 8 MiB, 262,144 of
// 32 bytes; more go to a temporary file in sorted runs.
constexpr std::size_t kCellRunBytes = std::size_t{8} << 20;
// Features sorted by id for the R*Tree's _rowid table in memory at a
// time: 8 MiB, 524,288 of 16 bytes.
constexpr std::size_t kLinkRunBytes = std::size_t{8} << 20;
// Rows of the _rowid table one INSERT writes: SQLite runs a statement per
// row several times slower than a row of a statement.
constexpr int kRowidsPerInsert = 64;

// A cell: a feature (leaf) or a node below (inner), and its bounding box.
struct Cell {
    std::int64_t id;
    float minX, maxX, minY, maxY;
};

// A feature's cell and its place on the curve: the leaves' order, the
// feature's id deciding between equal places.
struct CurveCell {
    std::uint64_t place;
    Cell cell;
    bool operator<(const CurveCell& other) const
    {
        return place != other.place ? place < other.place : cell.id < other.cell.id;
    }
};

// A feature and the leaf that holds it: a row of the _rowid table.
struct FeatureLeaf {
    std::int64_t feature;
    std::int64_t leaf;
    bool operator<(const FeatureLeaf& other) const { return feature < other.feature; }
};

struct Extent {
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
};

// The largest float at or below d, and the smallest at or above: a box
// that holds the point whatever the float rounding.
float Down(double d)
{
    float f = static_cast<float>(d);
    return f > d ? std::nextafter(f, -HUGE_VALF) : f;
}

float Up(double d)
{
    float f = static_cast<float>(d);
    return f < d ? std::nextafter(f, HUGE_VALF) : f;
}

std::uint32_t ReadUint32(const unsigned char* bytes, bool littleEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[littleEndian ? i : 3 - i]) << (8 * i);
    return value;
}

double ReadDouble(const unsigned char* bytes, bool littleEndian)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(bytes[littleEndian ? i : 7 - i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The x and y of a GeoPackage point geometry (header "GP", version, flags,
// srs id, the envelope the flags announce, then the point as WKB); false
// for no geometry, an empty one, another type or coordinates that are not
// finite.
bool PointOf(const void* blob, int size, double& x, double& y)
{
    // Header bytes before the envelope: magic, version, flags, srs id.
    constexpr int kHeaderBytes = 8;
    // The envelope's size by the flags' indicator (bits 1-3): none, xy, xyz, xym, xyzm.
    constexpr int kEnvelopeBytes[] = {0, 32, 48, 48, 64};
    // WKB: byte order (1 byte), type (4), then x and y (8 each).
    constexpr int kWkbTypeAt = 1;
    constexpr int kWkbXAt = 5;
    constexpr int kWkbYAt = 13;
    constexpr int kWkbPointBytes = 21;
    // The flags' bits 1-3: the envelope's indicator.
    constexpr unsigned kEnvelopeShift = 1;
    constexpr unsigned kEnvelopeMask = 0x7;
    // The type without the old high-bit flags of Z and M.
    constexpr std::uint32_t kWkbTypeMask = 0x3fffffff;
    // ISO types: the point is 1, its Z, M and ZM forms 1001, 2001, 3001.
    constexpr std::uint32_t kWkbPoint = 1;
    constexpr std::uint32_t kWkbDimensionStep = 1000;
    // The flags' bit of an empty geometry.
    constexpr unsigned kEmptyFlag = 0x10;
    const auto* bytes = static_cast<const unsigned char*>(blob);
    if (bytes == nullptr || size < kHeaderBytes || bytes[0] != 'G' || bytes[1] != 'P') return false;
    const unsigned flags = bytes[3];
    const unsigned envelope = (flags >> kEnvelopeShift) & kEnvelopeMask;
    if ((flags & kEmptyFlag) != 0 || envelope >= std::size(kEnvelopeBytes)) return false;
    const int wkb = kHeaderBytes + kEnvelopeBytes[envelope];
    if (size < wkb + kWkbPointBytes) return false;
    const bool littleEndian = bytes[wkb] == 1;
    // Point, Point Z, M and ZM in ISO and the old high-bit form of Z and M.
    const std::uint32_t type = ReadUint32(bytes + wkb + kWkbTypeAt, littleEndian) & kWkbTypeMask;
    if (type % kWkbDimensionStep != kWkbPoint) return false;
    x = ReadDouble(bytes + wkb + kWkbXAt, littleEndian);
    y = ReadDouble(bytes + wkb + kWkbYAt, littleEndian);
    return std::isfinite(x) && std::isfinite(y);
}

// The distance along a Hilbert curve over a kHilbertSide square grid of
// the cell (x, y).
std::uint64_t HilbertDistance(std::uint32_t x, std::uint32_t y)
{
    std::uint64_t d = 0;
    for (std::uint32_t s = kHilbertSide / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) != 0 ? 1 : 0;
        const std::uint32_t ry = (y & s) != 0 ? 1 : 0;
        d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = kHilbertSide - 1 - x;
                y = kHilbertSide - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

std::uint32_t GridCell(double value, double min, double max)
{
    if (!(max > min)) return 0;
    const double cell = (value - min) / (max - min) * (kHilbertSide - 1);
    return static_cast<std::uint32_t>(std::clamp(cell, 0.0, double(kHilbertSide - 1)));
}

void PutFloat(unsigned char* at, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
}

// GDAL's connection to the file at `path`, its failures thrown as the
// writers' failures.
class Database {
public:
    Database(sqlite3* db, const std::string& path) : path_(path), db_(db) {}

    sqlite3* Handle() const { return db_; }

    void Execute(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }

    [[noreturn]] void Fail() const
    {
        const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
        const int error = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
        if ((code & 0xff) == SQLITE_NOMEM || error == ENOMEM) throw std::bad_alloc();
        const int room = IsWriteError(error) ? error : (code & 0xff) == SQLITE_FULL ? NoRoomFor(path_) : 0;
        if (IsWriteError(room))
            throw Failure{ErrorKind::Io, "cannot write '" + path_ + "': " + std::strerror(room)};
        throw Failure{ErrorKind::Io, "cannot index '" + path_ + "': " +
                                         (db_ != nullptr ? sqlite3_errmsg(db_) : "SQLite cannot open it")};
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalized on leaving.
class Statement {
public:
    Statement(Database& db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            db.Fail();
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Handle() const { return statement_; }

    // The next row: true while there is one.
    bool Step()
    {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) db_.Fail();
        return false;
    }

    // Runs a statement that returns no rows with the ids and blob bound.
    void Run(std::int64_t first, std::int64_t second)
    {
        sqlite3_bind_int64(statement_, 1, first);
        sqlite3_bind_int64(statement_, 2, second);
        Step();
        sqlite3_reset(statement_);
    }
    void Run(std::int64_t id, const std::vector<unsigned char>& blob)
    {
        sqlite3_bind_int64(statement_, 1, id);
        sqlite3_bind_blob(statement_, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        Step();
        sqlite3_reset(statement_);
    }

private:
    Database& db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The INSERT of `rows` rows (rowid, nodeno) into the R*Tree's _rowid table.
std::string RowidInsert(const std::string& rtree, int rows)
{
    std::string sql = "INSERT INTO " + QuotedSqlName(rtree + "_rowid") + "(rowid, nodeno) VALUES (?, ?)";
    for (int i = 1; i < rows; ++i) sql += ", (?, ?)";
    return sql;
}

// Writes one table's tree: the nodes, each node's parent, and which node
// holds each feature, the last sorted by feature and written by Finish.
class TreeWriter {
public:
    TreeWriter(Database& db, const std::string& rtree, std::size_t nodeBytes, const std::string& what)
        : node_(db, "INSERT INTO " + QuotedSqlName(rtree + "_node") + "(nodeno, data) VALUES (?, ?)"),
          root_(db, "UPDATE " + QuotedSqlName(rtree + "_node") + " SET data = ? WHERE nodeno = ?"),
          rowid_(db, RowidInsert(rtree, 1)),
          rowids_(db, RowidInsert(rtree, kRowidsPerInsert)),
          parent_(db, "INSERT INTO " + QuotedSqlName(rtree + "_parent") + "(nodeno, parentnode) VALUES (?, ?)"),
          nodeBytes_(nodeBytes),
          cellsPerNode_((nodeBytes - kNodeHeaderBytes) / kCellBytes),
          links_(what, kLinkRunBytes)
    {
    }

    std::size_t CellsPerNode() const { return cellsPerNode_; }

    // A node below the root holding `cells`: its number and bounding box.
    Cell Node(const Cell* cells, std::size_t count, bool leaf)
    {
        const std::int64_t number = nextNode_++;
        node_.Run(number, Blob(cells, count, 0));
        Link(cells, count, leaf, number);
        return Bounds(number, cells, count);
    }

    // The root, `depth` levels above the leaves, holding `cells`.
    void Root(const std::vector<Cell>& cells, int depth)
    {
        const std::vector<unsigned char> blob = Blob(cells.data(), cells.size(), depth);
        sqlite3_bind_blob(root_.Handle(), 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        sqlite3_bind_int64(root_.Handle(), 2, kRootNode);
        root_.Step();
        sqlite3_reset(root_.Handle());
        Link(cells.data(), cells.size(), depth == 0, kRootNode);
    }

    // Writes the _rowid table in the order of the features: its B-tree
    // grows at its end instead of splitting pages all over.
    void Finish()
    {
        FeatureLeaf batch[kRowidsPerInsert];
        int held = 0;
        links_.Merge([&](const FeatureLeaf& link) {
            batch[held] = link;
            if (++held < kRowidsPerInsert) return;
            for (int i = 0; i < held; ++i) {
                sqlite3_bind_int64(rowids_.Handle(), 2 * i + 1, batch[i].feature);
                sqlite3_bind_int64(rowids_.Handle(), 2 * i + 2, batch[i].leaf);
            }
            rowids_.Step();
            sqlite3_reset(rowids_.Handle());
            held = 0;
        });
        for (int i = 0; i < held; ++i) rowid_.Run(batch[i].feature, batch[i].leaf);
    }

private:
    std::vector<unsigned char> Blob(const Cell* cells, std::size_t count, int depth) const
    {
        std::vector<unsigned char> blob(nodeBytes_, 0);
        blob[0] = static_cast<unsigned char>(depth >> 8);
        blob[1] = static_cast<unsigned char>(depth);
        blob[2] = static_cast<unsigned char>(count >> 8);
        blob[3] = static_cast<unsigned char>(count);
        unsigned char* at = blob.data() + kNodeHeaderBytes;
        for (std::size_t i = 0; i < count; ++i, at += kCellBytes) {
            const auto id = static_cast<std::uint64_t>(cells[i].id);
            for (std::size_t b = 0; b < kCellIdBytes; ++b)
                at[b] = static_cast<unsigned char>(id >> (8 * (kCellIdBytes - 1 - b)));
            unsigned char* box = at + kCellIdBytes;
            PutFloat(box, cells[i].minX);
            PutFloat(box + kCellFloatBytes, cells[i].maxX);
            PutFloat(box + 2 * kCellFloatBytes, cells[i].minY);
            PutFloat(box + 3 * kCellFloatBytes, cells[i].maxY);
        }
        return blob;
    }

    // A leaf's features point at their node (kept for Finish); an inner
    // node's children at their parent.
    void Link(const Cell* cells, std::size_t count, bool leaf, std::int64_t number)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (leaf)
                links_.Add({cells[i].id, number});
            else
                parent_.Run(cells[i].id, number);
        }
    }

    static Cell Bounds(std::int64_t number, const Cell* cells, std::size_t count)
    {
        Cell bounds{number, cells[0].minX, cells[0].maxX, cells[0].minY, cells[0].maxY};
        for (std::size_t i = 1; i < count; ++i) {
            bounds.minX = std::min(bounds.minX, cells[i].minX);
            bounds.maxX = std::max(bounds.maxX, cells[i].maxX);
            bounds.minY = std::min(bounds.minY, cells[i].minY);
            bounds.maxY = std::max(bounds.maxY, cells[i].maxY);
        }
        return bounds;
    }

    Statement node_, root_, rowid_, rowids_, parent_;
    std::size_t nodeBytes_;
    std::size_t cellsPerNode_;
    std::int64_t nextNode_ = kRootNode + 1;
    ExternalSortOf<FeatureLeaf> links_;
};

// The table's geometry column and primary key.
std::pair<std::string, std::string> Columns(Database& db, const std::string& table)
{
    Statement geometry(db, "SELECT column_name FROM gpkg_geometry_columns"
                           " WHERE lower(table_name) = lower(?)");
    sqlite3_bind_text(geometry.Handle(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (!geometry.Step())
        throw Failure{ErrorKind::Io, "cannot index table '" + table + "': it has no geometry column"};
    const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(geometry.Handle(), 0));
    Statement info(db, "PRAGMA table_info(" + QuotedSqlName(table) + ")");
    // table_info's columns: cid, name, type, notnull, default, pk.
    constexpr int kNameColumn = 1, kKeyColumn = 5;
    while (info.Step())
        if (sqlite3_column_int(info.Handle(), kKeyColumn) == 1)
            return {column, reinterpret_cast<const char*>(sqlite3_column_text(info.Handle(), kNameColumn))};
    throw Failure{ErrorKind::Io, "cannot index table '" + table + "': it has no primary key"};
}

// The triggers that keep the index as features change, as the extension
// defines them.
void CreateTriggers(Database& db, const std::string& table, const std::string& column,
                    const std::string& key, const std::string& rtree)
{
    const std::string t = QuotedSqlName(table), c = QuotedSqlName(column), i = QuotedSqlName(key), r = QuotedSqlName(rtree);
    const std::string values = "VALUES (NEW." + i + ",ST_MinX(NEW." + c + "), ST_MaxX(NEW." + c +
                               "),ST_MinY(NEW." + c + "), ST_MaxY(NEW." + c + "))";
    const std::string present = "(NEW." + c + " NOTNULL AND NOT ST_IsEmpty(NEW." + c + "))";
    const std::string absent = "(NEW." + c + " ISNULL OR ST_IsEmpty(NEW." + c + "))";
    const auto name = [&](const char* suffix) { return QuotedSqlName(rtree + "_" + suffix); };
    db.Execute("CREATE TRIGGER " + name("insert") + " AFTER INSERT ON " + t + " WHEN (new." + c +
               " NOT NULL AND NOT ST_IsEmpty(NEW." + c + ")) BEGIN INSERT OR REPLACE INTO " + r +
               " " + values + "; END");
    db.Execute("CREATE TRIGGER " + name("update1") + " AFTER UPDATE OF " + c + " ON " + t +
               " WHEN OLD." + i + " = NEW." + i + " AND " + present +
               " BEGIN INSERT OR REPLACE INTO " + r + " " + values + "; END");
    db.Execute("CREATE TRIGGER " + name("update2") + " AFTER UPDATE OF " + c + " ON " + t +
               " WHEN OLD." + i + " = NEW." + i + " AND " + absent + " BEGIN DELETE FROM " + r +
               " WHERE id = OLD." + i + "; END");
    db.Execute("CREATE TRIGGER " + name("update3") + " AFTER UPDATE ON " + t + " WHEN OLD." + i +
               " != NEW." + i + " AND " + present + " BEGIN DELETE FROM " + r + " WHERE id = OLD." +
               i + "; INSERT OR REPLACE INTO " + r + " " + values + "; END");
    db.Execute("CREATE TRIGGER " + name("update4") + " AFTER UPDATE ON " + t + " WHEN OLD." + i +
               " != NEW." + i + " AND " + absent + " BEGIN DELETE FROM " + r + " WHERE id IN (OLD." +
               i + ", NEW." + i + "); END");
    db.Execute("CREATE TRIGGER " + name("delete") + " AFTER DELETE ON " + t + " WHEN old." + c +
               " NOT NULL BEGIN DELETE FROM " + r + " WHERE id = OLD." + i + "; END");
}

void RegisterExtension(Database& db, const std::string& table, const std::string& column)
{
    db.Execute("CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT,"
               " extension_name TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL,"
               " CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name))");
    Statement insert(db, "INSERT INTO gpkg_extensions VALUES (?, ?, ?, ?, 'write-only')");
    sqlite3_bind_text(insert.Handle(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.Handle(), 2, column.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.Handle(), 3, kExtensionName, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.Handle(), 4, kExtensionDefinition, -1, SQLITE_STATIC);
    insert.Step();
}

// The extent recorded for the table (RecordTallies' or GDAL's); none
// (an empty table) when it recorded none. It only spreads the curve: a
// point outside it goes to the curve's nearest edge.
Extent RecordedExtent(Database& db, const std::string& table)
{
    Statement contents(db, "SELECT min_x, max_x, min_y, max_y FROM gpkg_contents"
                           " WHERE lower(table_name) = lower(?)");
    sqlite3_bind_text(contents.Handle(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    Extent extent;
    if (!contents.Step()) return extent;
    sqlite3_stmt* row = contents.Handle();
    for (int i = 0; i < 4; ++i)
        if (sqlite3_column_type(row, i) == SQLITE_NULL) return extent;
    extent.minX = sqlite3_column_double(row, 0);
    extent.maxX = sqlite3_column_double(row, 1);
    extent.minY = sqlite3_column_double(row, 2);
    extent.maxY = sqlite3_column_double(row, 3);
    return extent;
}

// The table's indexed points in one scan, into `cells` with their places
// on the curve over `extent`.
void SortAlongCurve(Database& db, const std::string& table, const std::string& column,
                    const std::string& key, const Extent& extent, ExternalSortOf<CurveCell>& cells)
{
    Statement rows(db, "SELECT " + QuotedSqlName(key) + ", " + QuotedSqlName(column) + " FROM " + QuotedSqlName(table));
    while (rows.Step()) {
        double x = 0.0, y = 0.0;
        if (!PointOf(sqlite3_column_blob(rows.Handle(), 1), sqlite3_column_bytes(rows.Handle(), 1), x, y))
            continue;
        const std::uint64_t place = HilbertDistance(GridCell(x, extent.minX, extent.maxX),
                                                    GridCell(y, extent.minY, extent.maxY));
        cells.Add({place, {sqlite3_column_int64(rows.Handle(), 0), Down(x), Up(x), Down(y), Up(y)}});
    }
}

// SQLite sized the empty root by the page size: every node is as long.
std::size_t NodeBytes(Database& db, const std::string& rtree)
{
    Statement root(db, "SELECT length(data) FROM " + QuotedSqlName(rtree + "_node") + " WHERE nodeno = 1");
    if (!root.Step()) db.Fail();
    const auto bytes = static_cast<std::size_t>(sqlite3_column_int(root.Handle(), 0));
    if (bytes < kNodeHeaderBytes + 2 * kCellBytes)
        throw Failure{ErrorKind::Io, "cannot index '" + rtree + "': its nodes hold too few cells"};
    return bytes;
}

// Packs `level` into nodes, level by level, until it fits in the root.
void PackLevels(TreeWriter& tree, std::vector<Cell> level, int depth)
{
    const std::size_t per = tree.CellsPerNode();
    while (level.size() > per) {
        std::vector<Cell> above;
        for (std::size_t first = 0; first < level.size(); first += per)
            above.push_back(tree.Node(level.data() + first, std::min(per, level.size() - first), false));
        level = std::move(above);
        ++depth;
    }
    tree.Root(level, depth);
}

void BuildIndex(Database& db, const std::string& table, const std::string& what)
{
    const auto [column, key] = Columns(db, table);
    const std::string rtree = "rtree_" + table + "_" + column;
    db.Execute("CREATE VIRTUAL TABLE " + QuotedSqlName(rtree) + " USING rtree(id, minx, maxx, miny, maxy)");
    TreeWriter tree(db, rtree, NodeBytes(db, rtree), what);

    ExternalSortOf<CurveCell> cells(what, kCellRunBytes);
    SortAlongCurve(db, table, column, key, RecordedExtent(db, table), cells);
    std::vector<Cell> leaf;
    std::vector<Cell> above;  // the leaves' boxes
    const bool rootIsLeaf = cells.Size() <= tree.CellsPerNode();
    cells.Merge([&](const CurveCell& next) {
        leaf.push_back(next.cell);
        if (!rootIsLeaf && leaf.size() == tree.CellsPerNode()) {
            above.push_back(tree.Node(leaf.data(), leaf.size(), true));
            leaf.clear();
        }
    });
    if (rootIsLeaf) {
        tree.Root(leaf, 0);
    } else {
        if (!leaf.empty()) above.push_back(tree.Node(leaf.data(), leaf.size(), true));
        PackLevels(tree, std::move(above), 1);
    }
    tree.Finish();
    CreateTriggers(db, table, column, key, rtree);
    RegisterExtension(db, table, column);
}

}  // namespace

void TuneSqlite()
{
    // Refused (SQLITE_MISUSE) once SQLite is in use: the statistics then stay on.
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void BuildPointIndexes(sqlite3* handle, const std::string& path, const std::vector<std::string>& tables,
                       const std::vector<GpkgTally>& tallies)
{
    Database db(handle, path);
    if (!RecordTallies(db.Handle(), tallies)) db.Fail();
    for (const std::string& table : tables) BuildIndex(db, table, "cannot index '" + path + "'");
}

}  // namespace r326
