// The GeoPackage's packed spatial index, read back through SQLite's own
// checker and through GDAL's spatial filter, and kept by GDAL's updates.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include "tests/case_name.h"
#include "writers/gis/gis_writer.h"

namespace r326 {
namespace {

// Where the generated points lie: a UTM-sized easting and northing, so that
// their boxes are rounded to floats as real ones are.
constexpr double kEastingBase = 500000.0;
constexpr double kNorthingBase = 5700000.0;
constexpr double kSpreadMetres = 2000.0;

// A point scattered over the square by a fixed generator: the same points
// every run, in no spatial order.
PointCoordinates Scattered(std::uint32_t& state)
{
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    };
    const double easting = kEastingBase + next() * kSpreadMetres;
    const double northing = kNorthingBase + next() * kSpreadMetres;
    return {true, easting, northing, 100.0};
}

class Database {
public:
    explicit Database(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::string Text(const std::string& sql) const
    {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        std::string text;
        if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW &&
            sqlite3_column_text(statement, 0) != nullptr)
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

struct IndexCase {
    const char* name;
    int points;  // a node holds 51 cells at the GeoPackage's page size of 4096
    const char* depth;
};
R326_PRINT_ROW_BY_NAME(IndexCase)

class SpatialIndexTest : public ::testing::TestWithParam<IndexCase> {
protected:
    static void SetUpTestSuite() { GDALAllRegister(); }
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("gpkg_spatial_index_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

// The records of `count` scattered points, as the host writes them.
std::vector<PointCoordinates> WriteRecords(const std::string& path, int count)
{
    const std::unique_ptr<GisWriter> writer = CreateGisWriter(GisFormat::Gpkg, path, "");
    std::vector<PointCoordinates> points;
    std::uint32_t state = 1;
    for (int i = 0; i < count; ++i) {
        ImpPolData record{};
        std::strncpy(record.StaName, "S1", sizeof record.StaName - 1);
        std::snprintf(record.PtName, sizeof record.PtName, "P%d", i);
        points.push_back(Scattered(state));
        writer->Write({record, "PT", points.back()});
    }
    writer->Finish();
    return points;
}

// The layer's features GDAL reads within the box: the candidates the index
// gives (its boxes are floats, rounded outwards), each tested exactly.
GIntBig CountWithin(OGRLayer& layer, double minX, double minY, double maxX, double maxY)
{
    layer.SetSpatialFilterRect(minX, minY, maxX, maxY);
    layer.ResetReading();
    GIntBig count = 0;
    while (OGRFeatureUniquePtr feature{layer.GetNextFeature()}) ++count;
    layer.SetSpatialFilter(nullptr);
    return count;
}

TEST_P(SpatialIndexTest, IsWholeAndFindsEveryPoint)
{
    const IndexCase& row = GetParam();
    const std::string path = (folder_ / "index.gpkg").string();
    const std::vector<PointCoordinates> points = WriteRecords(path, row.points);
    {
        const Database db(path);
        EXPECT_EQ(db.Text("SELECT rtreecheck('rtree_observations_geom')"), "ok");
        EXPECT_EQ(db.Text("SELECT count(*) FROM rtree_observations_geom"), std::to_string(row.points));
        // The root's first two bytes: the levels below it.
        EXPECT_EQ(db.Text("SELECT hex(substr(data, 1, 2)) FROM rtree_observations_geom_node"
                          " WHERE nodeno = 1"),
                  row.depth);
        EXPECT_EQ(db.Text("SELECT scope FROM gpkg_extensions WHERE table_name = 'observations'"
                          " AND extension_name = 'gpkg_rtree_index'"),
                  "write-only");
        EXPECT_EQ(db.Text("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"
                          " AND name LIKE 'rtree_observations_geom_%'"),
                  "6");
    }
    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_NE(dataset, nullptr);
    OGRLayer* layer = dataset->GetLayerByName("observations");
    ASSERT_NE(layer, nullptr);
    // Every point within a millimetre's box of itself, and quarters of the
    // square against the count by hand.
    for (std::size_t i = 0; i < points.size(); i += 1 + points.size() / 200) {
        const PointCoordinates& p = points[i];
        EXPECT_GE(CountWithin(*layer, p.easting - 0.001, p.northing - 0.001, p.easting + 0.001,
                              p.northing + 0.001),
                  1)
            << "point " << i;
    }
    const double half = kSpreadMetres / 2.0;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {half, 0.0}, {0.0, half}, {half, half}}) {
        const double minX = kEastingBase + x, minY = kNorthingBase + y;
        GIntBig byHand = 0;
        for (const PointCoordinates& p : points)
            if (p.easting >= minX && p.easting <= minX + half && p.northing >= minY &&
                p.northing <= minY + half)
                ++byHand;
        EXPECT_EQ(CountWithin(*layer, minX, minY, minX + half, minY + half), byHand);
    }
}

INSTANTIATE_TEST_SUITE_P(
    GeoPackage, SpatialIndexTest,
    ::testing::Values(IndexCase{"empty", 0, "0000"}, IndexCase{"one_point", 1, "0000"},
                      IndexCase{"a_full_root_leaf", 51, "0000"},
                      IndexCase{"two_leaves", 52, "0001"},
                      IndexCase{"a_full_root_of_leaves", 2601, "0001"},
                      IndexCase{"three_levels", 2602, "0002"},
                      IndexCase{"four_levels", 140000, "0003"}),
    CaseName());

// GDAL adds and removes features of the written file and the index follows.
TEST_F(SpatialIndexTest, FollowsGdalsUpdates)
{
    const std::string path = (folder_ / "updated.gpkg").string();
    WriteRecords(path, 3000);
    {
        GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_NE(dataset, nullptr);
        OGRLayer* layer = dataset->GetLayerByName("observations");
        ASSERT_NE(layer, nullptr);
        OGRFeature feature(layer->GetLayerDefn());
        OGRPoint far(kEastingBase - 5000.0, kNorthingBase - 5000.0, 0.0);
        feature.SetGeometry(&far);
        ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
        ASSERT_EQ(layer->DeleteFeature(1), OGRERR_NONE);
    }
    const Database db(path);
    EXPECT_EQ(db.Text("SELECT rtreecheck('rtree_observations_geom')"), "ok");
    EXPECT_EQ(db.Text("SELECT count(*) FROM rtree_observations_geom"), "3000");
    EXPECT_EQ(db.Text("SELECT count(*) FROM rtree_observations_geom WHERE id = 1"), "0");
    EXPECT_EQ(db.Text("SELECT count(*) FROM rtree_observations_geom WHERE maxx < " +
                      std::to_string(kEastingBase - 4000.0)),
              "1");
}

}  // namespace
}  // namespace r326
