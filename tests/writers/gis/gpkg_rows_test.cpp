// The GeoPackage's rows through SQLite against the same rows through GDAL's
// features: the same values and geometry blobs, and the same bookkeeping
// once the file is closed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include "writers/gis/gpkg_rows.h"

namespace r326 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of both tables.
struct Row {
    const char* name;  // nullptr: null
    double real;       // not finite: null
    int integer;
    double x, y, z;
};

// Points around a UTM easting and northing, one of them west and south of
// the others, so that the extent is not the first or last row's.
const Row kRows[] = {
    {"A1", 1.5, 3, 500010.125, 5700020.25, 101.5},
    {"", kNaN, 0, 499990.5, 5699980.75, -3.25},
    {nullptr, -0.0, -7, 500100.0, 5700001.0, 0.0},
    {"Grüße", 1e300, 2147483647, 500000.0, 5700000.0, 1e-9},
};

const std::vector<std::string> kFields = {"Name", "Value", "Count"};
// Rows written: the four above over and over, two statements of 64 rows
// and 22 rows one by one; every row after the first four a metre further east.
constexpr int kRowCount = 150;

std::string Scratch(const std::string& file)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gpkg_rows_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / file).string();
}

OGRLayer* CreateLayer(GDALDataset& dataset, const char* name, OGRSpatialReference& srs)
{
    char* options[] = {const_cast<char*>("SPATIAL_INDEX=NO"), nullptr};
    OGRLayer* layer = dataset.CreateLayer(name, &srs, wkbPoint25D, options);
    EXPECT_NE(layer, nullptr);
    const OGRFieldType types[] = {OFTString, OFTReal, OFTInteger};
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        OGRFieldDefn field(kFields[i].c_str(), types[i]);
        EXPECT_EQ(layer->CreateField(&field), OGRERR_NONE);
    }
    return layer;
}

// Layer `gdal` written through GDAL's features, `rows` through GpkgRows,
// `empty` not at all; the file closed, then the tallies recorded.
void WriteBoth(const std::string& path)
{
    GDALAllRegister();
    CPLSetConfigOption("OGR_CURRENT_DATE", "2026-12-25T12:00:00.000Z");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    ASSERT_NE(driver, nullptr);
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(dataset, nullptr);
    OGRSpatialReference srs;
    srs.importFromEPSG(25833);
    ASSERT_EQ(dataset->StartTransaction(), OGRERR_NONE);
    OGRLayer* gdal = CreateLayer(*dataset, "gdal", srs);
    OGRLayer* direct = CreateLayer(*dataset, "rows", srs);
    CreateLayer(*dataset, "empty", srs);
    ASSERT_EQ(direct->SyncToDisk(), OGRERR_NONE);
    auto* db = static_cast<sqlite3*>(dataset->GetInternalHandle("SQLITE_HANDLE"));
    ASSERT_NE(db, nullptr);
    std::vector<GpkgTally> tallies;
    {
        GpkgRows rows(db, "rows", kFields);
        ASSERT_FALSE(rows.Failed()) << sqlite3_errmsg(db);
        for (int i = 0; i < kRowCount; ++i) {
            const Row& row = kRows[i % std::size(kRows)];
            const double x = row.x + i / static_cast<int>(std::size(kRows));
            OGRFeature feature(gdal->GetLayerDefn());
            if (row.name != nullptr) feature.SetField(0, row.name);
            else feature.SetFieldNull(0);
            if (std::isfinite(row.real)) feature.SetField(1, row.real);
            else feature.SetFieldNull(1);
            feature.SetField(2, row.integer);
            feature.SetGeometryDirectly(new OGRPoint(x, row.y, row.z));
            ASSERT_EQ(gdal->CreateFeature(&feature), OGRERR_NONE);

            if (row.name != nullptr) rows.Text(0, row.name);
            else rows.Null(0);
            rows.Real(1, row.real);
            rows.Integer(2, row.integer);
            ASSERT_TRUE(rows.Insert(x, row.y, row.z)) << sqlite3_errmsg(db);
        }
        ASSERT_TRUE(rows.Flush()) << sqlite3_errmsg(db);
        tallies.push_back(rows.Tally());
    }
    tallies.push_back(GpkgTally{"empty"});
    ASSERT_EQ(dataset->CommitTransaction(), OGRERR_NONE);
    dataset.reset();
    CPLSetConfigOption("OGR_CURRENT_DATE", nullptr);

    sqlite3* closed = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &closed, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    CPLSetConfigOption("OGR_CURRENT_DATE", "2026-12-25T12:00:00.000Z");
    EXPECT_TRUE(RecordTallies(closed, tallies)) << sqlite3_errmsg(closed);
    CPLSetConfigOption("OGR_CURRENT_DATE", nullptr);
    sqlite3_close(closed);
}

// Every row of `sql`'s answer, each column as its type and its bytes.
std::vector<std::string> Rows(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), SQLITE_OK) << sql;
    std::vector<std::string> rows;
    while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(query); ++i) {
            const int type = sqlite3_column_type(query, i);
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, i));
            row += std::to_string(type) + ":" +
                   std::string(bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(query, i))) +
                   "|";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(query);
    return rows;
}

TEST(GpkgRows, WritesWhatGdalsFeaturesWrite)
{
    const std::string path = Scratch("both.gpkg");
    WriteBoth(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::string columns = "fid, geom, typeof(Name), Name, typeof(Value), Value, Count";
    const std::vector<std::string> gdal = Rows(db, "SELECT " + columns + " FROM gdal");
    EXPECT_EQ(gdal.size(), std::size_t{kRowCount});
    EXPECT_EQ(Rows(db, "SELECT " + columns + " FROM rows"), gdal);
    // The bookkeeping: extent, time of change, count, and the count's triggers.
    const auto contents = [&](const char* table) {
        return Rows(db, std::string("SELECT min_x, min_y, max_x, max_y, last_change, srs_id, description"
                                    " FROM gpkg_contents WHERE table_name = '") + table + "'");
    };
    EXPECT_EQ(contents("rows"), contents("gdal"));
    EXPECT_EQ(Rows(db, "SELECT feature_count FROM gpkg_ogr_contents ORDER BY table_name"),
              // empty (as GDAL left it: unknown), gdal, rows
              (std::vector<std::string>{"5:|", "1:150|", "1:150|"}));
    const std::string triggers = "SELECT replace(sql, '%s', 'T') FROM sqlite_master"
                                 " WHERE type = 'trigger' AND tbl_name = '%s' ORDER BY name";
    const auto triggersOf = [&](const char* table) {
        char* sql = sqlite3_mprintf(triggers.c_str(), table, table);
        std::vector<std::string> found = Rows(db, sql);
        sqlite3_free(sql);
        return found;
    };
    EXPECT_EQ(triggersOf("gdal").size(), 2u);
    EXPECT_EQ(triggersOf("rows"), triggersOf("gdal"));
    sqlite3_close(db);

    // GDAL reads the rows back as its own, without a warning.
    CPLErrorReset();
    GDALDatasetUniquePtr read(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CPLGetLastErrorType(), CE_None) << CPLGetLastErrorMsg();
    OGRLayer* layer = read->GetLayerByName("rows");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFeatureCount(), kRowCount);
    OGREnvelope envelope;
    ASSERT_EQ(layer->GetExtent(&envelope, false), OGRERR_NONE);
    EXPECT_EQ(envelope.MinX, 499990.5);
    EXPECT_EQ(envelope.MinY, 5699980.75);
    EXPECT_EQ(envelope.MaxX, 500136.0);  // the third row's 500100 + 36
    EXPECT_EQ(envelope.MaxY, 5700020.25);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

}  // namespace
}  // namespace r326
