// The GIS and CAD writers, read back through GDAL's own readers.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "tests/case_name.h"
#include "text/error_kind.h"
#include "survey/job_points.h"
#include "writers/gis/gis_writer.h"

namespace r326 {
namespace {

// Runs small surveys through the GIS and CAD writers and compares what comes back with the input,
// mostly through GDAL's readers and in places from the raw text of the file. Most tests share one
// fixture: it makes a scratch folder, WriteSurvey drives a writer through the call order of a
// whole job, and Open gives the finished file back as a dataset. The helpers then check field
// types, geometry and attributes, while suites run by format repeat the common rules for empty
// data, replaced files and failed writes. Option checks and the end on fatal memory failure need
// no survey and stand outside the fixture. The expected counts and orders rest on the shared
// survey and station tables, so a changed row there changes several tests.
constexpr double kExact = 1e-9;  // coordinates and numbers read back
// Stands for a number the survey does not have; the GeoPackage test expects it back as a null
// field, not as a value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A file size limit far below what this many records take in any format.
constexpr rlim_t kFileSizeLimit = 16 * 1024;
// The 16384 bytes of the limit leave about 3 bytes for each of 5000 records, less than a name and
// coordinates need.
constexpr int kGrowingRecords = 5000;

// One observation as the host hands it over: station, point, code, the
// seven numbers in field order and the point's coordinates.
struct Observation {
    // The three texts are borrowed pointers. String literals live long enough; a caller that
    // builds names at run time must keep the strings in place until the survey is written.
    const char* station;
    const char* point;
    const char* code;
    // The order is fixed by position: Record and the field names in the GeoPackage test both index
    // it from 0 to 6. The first survey row is consistent in itself: slope distance 10 at zenith 50
    // gon gives 7.071 both across and up, so northing is 2000 + 7.071 = 2007.071 and height is 100
    // + 1.5 + 7.071 - 2.0 = 106.571.
    double numbers[7];
    // Starts with a flag that is true for a located point, followed by easting, northing and
    // height.
    PointCoordinates coordinates;
};

// Builds the host's record from a survey row. Code and coordinates are not part of it; WriteSurvey
// hands them to the writer beside the record.
ImpPolData Record(const Observation& observation)
{
    // Zeroing the record first is what ends the names: strncpy copies at most one byte less than
    // the array and adds no terminator when the name fills that space. A longer name is cut
    // without notice.
    ImpPolData record{};
    std::strncpy(record.StaName, observation.station, sizeof record.StaName - 1);
    std::strncpy(record.PtName, observation.point, sizeof record.PtName - 1);
    record.InstHeight = observation.numbers[0];
    record.TargetHeight = observation.numbers[1];
    record.SlopeDist = observation.numbers[2];
    record.ZenithAngle = observation.numbers[3];
    record.HorizDist = observation.numbers[4];
    record.HorizAngle = observation.numbers[5];
    record.VertDist = observation.numbers[6];
    return record;
}

// Used for point P3 and for station C. The tests that write both tables expect one skipped point,
// so a station without a mark does not enter that count.
const PointCoordinates kUnknown{};

// Two located points of station A (one with a Latin-1 name and no code),
// one point of station C without coordinates.
const std::vector<Observation> kSurvey = {
    {"A", "P1", "PT", {1.5, 2.0, 10.0, 50.0, 7.0710678118654755, 0.0, 7.071067811865475},
     {true, 1000.0, 2007.0710678118655, 106.57106781186548}},
    {"A", "P\xFC" "2", "", {1.5, 1.3, 25.0, 100.0, 25.0, 123.5607, kNaN},
     {true, 1021.4152, 1990.0625, 100.2}},
    {"C", "P3", "TRE", {1.6, 1.3, 30.0, 99.0, 29.99, 10.0, 0.47}, kUnknown},
};

// One setup of a station. The same name may occur in several rows, as the DXF station test does
// with P1.
struct StationMark {
    const char* name;
    const char* code;
    PointCoordinates mark;
};
const std::vector<StationMark> kStations = {
    {"A", "BM", {true, 1000.0, 2000.0, 100.0}},
    {"C", "", kUnknown},
};

// Each test gets the folder fresh and loses it afterwards, so tests may reuse file names. Datasets
// are locals of the test body and are therefore closed before TearDown removes their files.
class GisWriterTest : public ::testing::Test {
protected:
    // GDAL can open nothing before its drivers are registered. The derived suites inherit this and
    // run it again, which GDAL allows.
    static void SetUpTestSuite() { GDALAllRegister(); }

    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("gis_writer_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // Writes the observations and stations, the stations after the records
    // and then the points of the observations as the host does, and gives
    // the count of points left out.
    static std::size_t WriteSurvey(GisFormat format, const std::string& path, const std::string& crs,
                                   const std::vector<Observation>& observations,
                                   const std::vector<StationMark>& stations,
                                   std::size_t* skippedRecords = nullptr)
    {
        // A Failure from here or from a later call passes through to the test; the writer is then
        // destroyed by its owner on the way out.
        const std::unique_ptr<GisWriter> writer = CreateGisWriter(format, path, crs);
        // Both tables stay empty, so the point list is fed by the observations added in the loop
        // alone.
        const StationTable given;
        const ControlTable control;
        JobPoints points(given, control, 10.0);
        for (std::size_t i = 0; i < observations.size(); ++i) {
            const Observation& observation = observations[i];
            const ImpPolData record = Record(observation);
            writer->Write({record, observation.code, observation.coordinates});
            points.AddObservation({observation.point, observation.code, observation.coordinates, i, false});
        }
        // The place of this loop shows in the results: the GeoJSON and DXF tests expect the
        // station ahead of the points because it is written before BeginPoints.
        for (const StationMark& station : stations)
            writer->Station({station.name, station.code, station.mark});
        // The point list can be handed over only now, since a point may be observed several times
        // and is complete after the last observation. Three records of P3, for example, make one
        // point.
        writer->BeginPoints();
        points.Visit([&writer](const JobPoint& p) { writer->AddPoint(p); });
        writer->EndPoints();
        // Closes the job before the counts are read. The writer itself is gone when this function
        // returns, so tests reopen a file nobody is still writing.
        writer->Finish();
        // Records and points are counted apart: three records of one unlocated point are one
        // skipped point. A caller that passes no pointer gets the point count alone.
        if (skippedRecords != nullptr) *skippedRecords = writer->SkippedRecords();
        return writer->SkippedPoints();
    }

    // A failed open is reported here but does not stop the test, as the function returns a value;
    // callers assert on the pointer before they use it.
    static GDALDatasetUniquePtr Open(const std::string& path)
    {
        GDALDatasetUniquePtr dataset(
            GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        EXPECT_NE(dataset, nullptr) << path;
        return dataset;
    }

    std::filesystem::path folder_;
};

// The type GDAL reads back for each attribute of a point feature.
std::map<std::string, OGRFieldType> FieldTypes(OGRLayer& layer)
{
    // Keyed by name, so the comparisons do not depend on the order of the fields in the file.
    std::map<std::string, OGRFieldType> types;
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i)
        types[definition->GetFieldDefn(i)->GetNameRef()] = definition->GetFieldDefn(i)->GetType();
    return types;
}

// Checks that the expected fields are there with their types; further fields in the layer are not
// an error. A failed assertion leaves this helper only, and the calling test goes on.
void ExpectPointFieldTypes(OGRLayer& layer, const char* nameField)
{
    const std::map<std::string, OGRFieldType> types = FieldTypes(layer);
    const std::map<std::string, OGRFieldType> expected = {
        {"StaName", OFTString},      {nameField, OFTString},     {"Code", OFTString},
        {"InstHeight", OFTReal},     {"TargetHeight", OFTReal},  {"SlopeDist", OFTReal},
        {"ZenithAngle", OFTReal},    {"HorizDist", OFTReal},     {"HorizAngle", OFTReal},
        {"VertDist", OFTReal}};
    for (const auto& [name, type] : expected) {
        // Must come before the lookup below, because at() throws for a missing name and would hide
        // which field is absent.
        ASSERT_EQ(types.count(name), 1u) << "no field " << name;
        EXPECT_EQ(types.at(name), type) << name;
    }
}

// The reference points into the feature's own geometry, so it is good only as long as the feature
// lives.
const OGRPoint& PointOf(const OGRFeature& feature)
{
    const OGRGeometry* geometry = feature.GetGeometryRef();
    EXPECT_NE(geometry, nullptr);
    // Flattening drops the height flag from the type, so a point with z compares equal to wkbPoint
    // too.
    EXPECT_EQ(wkbFlatten(geometry->getGeometryType()), wkbPoint);
    return *geometry->toPoint();
}

void ExpectPoint(const OGRFeature& feature, double x, double y, double z, double tolerance)
{
    const OGRPoint& point = PointOf(feature);
    // GDAL gives 0 as the z of a flat point. Without this check a lost height would pass wherever
    // 0 is expected.
    EXPECT_TRUE(point.Is3D());
    EXPECT_NEAR(point.getX(), x, tolerance);
    EXPECT_NEAR(point.getY(), y, tolerance);
    EXPECT_NEAR(point.getZ(), z, tolerance);
}

// The attributes of a point of the point list.
void ExpectPointListFieldTypes(OGRLayer& layer)
{
    // GDAL's GeoJSON reader infers types from the values themselves, so for that format this also
    // shows that a spread of zero is written as a real number and not as an integer.
    const std::map<std::string, OGRFieldType> types = FieldTypes(layer);
    const std::map<std::string, OGRFieldType> expected = {
        {"Name", OFTString}, {"Code", OFTString}, {"Determinations", OFTInteger},
        {"SpreadMm", OFTReal}};
    for (const auto& [name, type] : expected) {
        ASSERT_EQ(types.count(name), 1u) << "no field " << name;
        EXPECT_EQ(types.at(name), type) << name;
    }
}

TEST_F(GisWriterTest, GeoPackageKeepsEveryAttributeAndTheCrs)
{
    const std::string path = Path("survey.gpkg");
    std::size_t skippedRecords = 0;
    // Both counts come from P3 of station C: it has one record and is one point, and neither has
    // coordinates.
    EXPECT_EQ(WriteSurvey(GisFormat::Gpkg, path, "EPSG:25833", kSurvey, kStations, &skippedRecords), 1u);
    EXPECT_EQ(skippedRecords, 1u);

    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    OGRLayer* list = dataset->GetLayerByName("points");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetFeatureCount(), 2);
    ExpectPointListFieldTypes(*list);
    const OGRFeatureUniquePtr listed(list->GetNextFeature());
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->GetFieldAsString("Name"), "P1");
    EXPECT_STREQ(listed->GetFieldAsString("Code"), "PT");
    // P1 is observed once, which makes one determination, and a single determination has no
    // spread.
    EXPECT_EQ(listed->GetFieldAsInteger("Determinations"), 1);
    EXPECT_EQ(listed->GetFieldAsDouble("SpreadMm"), 0.0);
    ExpectPoint(*listed, 1000.0, 2007.0710678118655, 106.57106781186548, kExact);

    OGRLayer* points = dataset->GetLayerByName("observations");
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->GetFeatureCount(), 2);
    ExpectPointFieldTypes(*points, "PtName");
    const OGRSpatialReference* srs = points->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityName(nullptr), "EPSG");
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "25833");

    points->ResetReading();
    // Pairs feature i with survey row i. This works because the two located rows come first in the
    // table; an unlocated row placed before them would shift the pairs.
    for (int i = 0; i < 2; ++i) {
        const OGRFeatureUniquePtr feature(points->GetNextFeature());
        ASSERT_NE(feature, nullptr);
        const Observation& expected = kSurvey[static_cast<std::size_t>(i)];
        ExpectPoint(*feature, expected.coordinates.easting, expected.coordinates.northing,
                    expected.coordinates.height, kExact);
        EXPECT_STREQ(feature->GetFieldAsString("StaName"), expected.station);
        EXPECT_STREQ(feature->GetFieldAsString("Code"), expected.code);
        const char* names[] = {"InstHeight", "TargetHeight", "SlopeDist", "ZenithAngle",
                               "HorizDist",  "HorizAngle",   "VertDist"};
        for (int n = 0; n < 7; ++n) {
            const double value = expected.numbers[n];
            // NaN is not near anything, itself included, so a missing number needs a check of its
            // own: the field must exist and be null.
            if (std::isnan(value))
                EXPECT_TRUE(feature->IsFieldNull(feature->GetFieldIndex(names[n]))) << names[n];
            else
                EXPECT_NEAR(feature->GetFieldAsDouble(names[n]), value, kExact) << names[n];
        }
    }
    points->ResetReading();
    const OGRFeatureUniquePtr first(points->GetNextFeature());
    // The cursor moves forward one feature at a time, so the first has to be fetched to reach the
    // one with the Latin-1 name.
    const OGRFeatureUniquePtr second(points->GetNextFeature());
    ASSERT_NE(second, nullptr);
    // The literal is split because a hex escape takes in every hex digit after it; unsplit, the 2
    // would become part of the escape.
    EXPECT_STREQ(second->GetFieldAsString("PtName"), "P\xC3\xBC" "2");  // Latin-1 ü as UTF-8

    OGRLayer* stations = dataset->GetLayerByName("stations");
    ASSERT_NE(stations, nullptr);
    // Station C has no mark and leaves no feature, so one of the two stations remains.
    ASSERT_EQ(stations->GetFeatureCount(), 1);
    const OGRFeatureUniquePtr station(stations->GetNextFeature());
    EXPECT_STREQ(station->GetFieldAsString("StaName"), "A");
    EXPECT_STREQ(station->GetFieldAsString("Code"), "BM");
    ExpectPoint(*station, 1000.0, 2000.0, 100.0, kExact);
}

TEST_F(GisWriterTest, GeoPackageWithoutCrsKeepsLocalCoordinates)
{
    const std::string path = Path("local.gpkg");
    WriteSurvey(GisFormat::Gpkg, path, "", kSurvey, kStations);
    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    OGRLayer* points = dataset->GetLayerByName("observations");
    ASSERT_NE(points, nullptr);
    // GeoPackage's undefined Cartesian system (srs_id -1), not its
    // undefined geographic one.
    const OGRSpatialReference* srs = points->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_TRUE(srs->IsLocal());
    // Asks the GeoPackage's own table, since the reference system GDAL builds does not show the
    // stored id. One distinct row means that the geometry tables agree on it.
    OGRLayer* srsIds = dataset->ExecuteSQL(
        "SELECT DISTINCT srs_id FROM gpkg_geometry_columns", nullptr, nullptr);
    ASSERT_NE(srsIds, nullptr);
    ASSERT_EQ(srsIds->GetFeatureCount(), 1);
    const OGRFeatureUniquePtr srsId(srsIds->GetNextFeature());
    EXPECT_EQ(srsId->GetFieldAsInteger(0), -1);
    // The result layer belongs to the dataset and has to go back to it before the dataset is
    // closed.
    dataset->ReleaseResultSet(srsIds);
    const OGRFeatureUniquePtr feature(points->GetNextFeature());
    ASSERT_NE(feature, nullptr);
    ExpectPoint(*feature, 1000.0, 2007.0710678118655, 106.57106781186548, kExact);
}

// GeoJSON and KML are WGS 84: in UTM zone 33 north, E 500000, N 0 lies on
// the central meridian 15° at the equator. The height passes unchanged.
struct LonLatCase {
    const char* name;
    GisFormat format;
    const char* file;
    const char* labelField;  // the field of the point's name: KML's placemark label
};

R326_PRINT_ROW_BY_NAME(LonLatCase)

class LonLatTest : public GisWriterTest, public ::testing::WithParamInterface<LonLatCase> {};

TEST_P(LonLatTest, TransformsToWgs84)
{
    const LonLatCase& row = GetParam();
    const std::string path = Path(row.file);
    // The second point: its longitude and latitude as PROJ gives them,
    // which the file must keep to 1e-9 degree.
    const PointCoordinates far{true, 512345.678, 5812345.678, 45.5};
    OGRSpatialReference utm;
    utm.importFromEPSG(32633);
    // Fixes the axes as x east and y north, or longitude and latitude. By the authority's
    // definition WGS 84 has latitude first, which would swap the two expected values below.
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&utm, &wgs84));
    // Transform works in place: the variables go in as easting and northing and come out as
    // longitude and latitude.
    double farLon = far.easting;
    double farLat = far.northing;
    ASSERT_TRUE(transform->Transform(1, &farLon, &farLat));

    // The unlocated P3 stands between the located points, so the test also shows that a skipped
    // point does not disturb the one after it.
    const std::vector<Observation> survey = {
        {"A", "P1", "PT", {1.5, 2.0, 10.0, 50.0, 7.0710678118654755, 0.0, 7.071067811865475},
         {true, 500000.0, 0.0, 123.456}},
        kSurvey[2],
        {"A", "P5", "PT", {1.5, 2.0, 10.0, 50.0, 7.0, 0.0, 7.0}, far}};
    const std::vector<StationMark> stations = {{"A", "BM", {true, 500000.0, 0.0, 100.0}}};
    EXPECT_EQ(WriteSurvey(row.format, path, "EPSG:32633", survey, stations), 1u);

    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    // KML keeps the stations in a layer apart, so the points are fetched by name; the GeoJSON file
    // is read as a single layer.
    OGRLayer* points = row.format == GisFormat::Kml ? dataset->GetLayerByName("points")
                                                     : dataset->GetLayer(0);
    ASSERT_NE(points, nullptr);
    // GeoJSON: the station too, in the same layer.
    const bool geoJson = row.format == GisFormat::GeoJson;
    // Two located points, and for GeoJSON the station on top: 2 + 1 = 3.
    ASSERT_EQ(points->GetFeatureCount(), geoJson ? 3 : 2);
    ExpectPointListFieldTypes(*points);
    // WGS 84, as EPSG:4326 or, with heights, EPSG:4979.
    const OGRSpatialReference* srs = points->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_TRUE(srs->IsGeographic());
    const std::string code = srs->GetAuthorityCode(nullptr);
    EXPECT_TRUE(code == "4326" || code == "4979") << code;
    // GeoJSON: the station first, as it streams; the points at the end.
    const OGRFeatureUniquePtr station(geoJson ? points->GetNextFeature() : nullptr);
    // Relies on the line above having taken the station off the cursor for GeoJSON. For KML
    // nothing was read there, and P1 is the first feature either way.
    const OGRFeatureUniquePtr feature(points->GetNextFeature());
    ASSERT_NE(feature, nullptr);
    ExpectPoint(*feature, 15.0, 0.0, 123.456, kExact);
    EXPECT_STREQ(feature->GetFieldAsString(row.labelField), "P1");
    EXPECT_EQ(feature->GetFieldAsInteger("Determinations"), 1);
    const OGRFeatureUniquePtr second(points->GetNextFeature());
    ASSERT_NE(second, nullptr);
    ExpectPoint(*second, farLon, farLat, 45.5, kExact);
    if (geoJson) {
        // With stations and points in one layer, this attribute is what tells them apart.
        EXPECT_STREQ(feature->GetFieldAsString("Kind"), "point");
        ASSERT_NE(station, nullptr);
        EXPECT_STREQ(station->GetFieldAsString("Kind"), "station");
        EXPECT_STREQ(station->GetFieldAsString("StaName"), "A");
        EXPECT_STREQ(station->GetFieldAsString("Code"), "BM");
        ExpectPoint(*station, 15.0, 0.0, 100.0, kExact);
    }
}

// The download's header lines: the GeoPackage's metadata and its points
// layer's description; the GeoJSON collection's name and description; the
// KML document's name. Latin-1 bytes come out as UTF-8.
TEST_F(GisWriterTest, TheHeaderLinesNameTheData)
{
    const DownloadMetadata header = {{"JOB", "NORTH\xC9"}, {"DAT", "14-03-2026"}, {"", "free text"}};
    // Gives the header before the first record and never calls BeginPoints. The GeoPackage and KML
    // checks below still expect a points layer, so it has to exist without any point having been
    // added.
    const auto write = [&](GisFormat format, const std::string& path, const char* crs) {
        const std::unique_ptr<GisWriter> writer = CreateGisWriter(format, path, crs);
        writer->Header(header);
        const ImpPolData record = Record(kSurvey[0]);
        // Replaces the coordinates of the survey row with a place on the central meridian of UTM
        // zone 33, so that the same record suits the formats that transform.
        writer->Write({record, kSurvey[0].code, {true, 500000.0, 10.0, 100.0}});
        writer->Finish();
    };
    // The title joins the values of the header lines with commas, without their keys.
    const std::string title = "NORTH\xC3\x89, 14-03-2026, free text";

    const std::string gpkg = Path("h.gpkg");
    write(GisFormat::Gpkg, gpkg, "");
    {
        const GDALDatasetUniquePtr dataset = Open(gpkg);
        ASSERT_NE(dataset, nullptr);
        EXPECT_STREQ(dataset->GetMetadataItem("JOB"), "NORTH\xC3\x89");
        EXPECT_STREQ(dataset->GetMetadataItem("DAT"), "14-03-2026");
        // The line is found under its position in the header, counted from one.
        EXPECT_STREQ(dataset->GetMetadataItem("HEADER_LINE_3"), "free text");
        EXPECT_EQ(std::string(dataset->GetMetadataItem("TITLE")), title);
        OGRLayer* points = dataset->GetLayerByName("points");
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(std::string(points->GetMetadataItem("DESCRIPTION")), title);
    }

    const std::string geojson = Path("h.geojson");
    write(GisFormat::GeoJson, geojson, "EPSG:32633");
    std::ifstream file(geojson);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"name\": \"" + title + "\""), std::string::npos) << text;
    // The doubled backslash matches the two characters of a JSON escape as they stand in the file,
    // not a real line break. Keyed lines appear as key, colon and value.
    EXPECT_NE(text.find("\"description\": \"JOB: NORTH\xC3\x89\\nDAT: 14-03-2026\\nfree text\""),
              std::string::npos) << text;

    const std::string kml = Path("h.kml");
    write(GisFormat::Kml, kml, "EPSG:32633");
    std::ifstream kmlFile(kml);
    const std::string kmlText((std::istreambuf_iterator<char>(kmlFile)), std::istreambuf_iterator<char>());
    // The name has to follow the opening of the document directly, so text put between the two
    // breaks this match.
    EXPECT_NE(kmlText.find("<Document id=\"root_doc\"><name>" + title + "</name>"), std::string::npos)
        << kmlText;
    const GDALDatasetUniquePtr dataset = Open(kml);
    ASSERT_NE(dataset, nullptr);
    EXPECT_NE(dataset->GetLayerByName("points"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, LonLatTest,
                         ::testing::Values(LonLatCase{"geojson", GisFormat::GeoJson, "p.geojson", "Name"},
                                           LonLatCase{"kml", GisFormat::Kml, "p.kml", "Name"}),
                         CaseName());

TEST_F(GisWriterTest, KmlPutsTheStationsInTheirOwnFolder)
{
    const std::string path = Path("survey.kml");
    const std::vector<StationMark> stations = {{"A", "BM", {true, 500000.0, 0.0, 100.0}}};
    const std::vector<Observation> survey = {
        {"A", "P1", "PT", {1.5, 2.0, 10.0, 50.0, 7.0, 0.0, 7.0}, {true, 500010.0, 10.0, 101.0}}};
    WriteSurvey(GisFormat::Kml, path, "EPSG:32633", survey, stations);
    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    // GDAL shows a KML folder as a layer of the same name.
    OGRLayer* folder = dataset->GetLayerByName("stations");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->GetFeatureCount(), 1);
    const OGRFeatureUniquePtr station(folder->GetNextFeature());
    ExpectPoint(*station, 15.0, 0.0, 100.0, kExact);
}

// DXF: a POINT on the layer of the point's code (NOCODE for none), its name
// above right on PT-NAME; the station on STATIONS with its name on
// STA-NAME. GDAL reads the drawing's Windows-1252 texts back as UTF-8.
TEST_F(GisWriterTest, DxfLayersAreTheCodesAndLabelsTheNames)
{
    const std::string path = Path("survey.dxf");
    std::vector<Observation> survey = kSurvey;
    survey.push_back({"A", "P4", "TR\xC9", {1.5, 1.3, 5.0, 100.0, 5.0, 200.0, 0.0},
                      {true, 1012.125, 2012.0625, 98.5}});
    // Characters DXF layer names cannot hold become "_"; "A B" then has
    // the name of "A/B" and gets a layer of its own.
    survey.push_back({"A", "P5", "A/B", {1.5, 1.3, 5.0, 100.0, 5.0, 200.0, 0.0},
                      {true, 1001.0, 2002.0, 3.0}});
    // The blank becomes an underscore and the letters become capitals, which gives A_B. That name
    // is already taken by the code A/B, so the layer gets a number: A_B-2.
    survey.push_back({"A", "P6", "a b", {1.5, 1.3, 5.0, 100.0, 5.0, 200.0, 0.0},
                      {true, 1003.0, 2004.0, 5.0}});
    EXPECT_EQ(WriteSurvey(GisFormat::Dxf, path, "", survey, kStations), 1u);

    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    // GDAL's DXF reader puts the entities of the drawing into one layer; the drawing's own layers
    // come back as an attribute.
    OGRLayer* entities = dataset->GetLayer(0);
    ASSERT_NE(entities, nullptr);
    struct Mark {
        std::string layer;
        std::string label;
        double x, y, z;
    };
    // The station streams; the points come at the end.
    const std::vector<Mark> expected = {
        {"STATIONS", "A", 1000.0, 2000.0, 100.0},
        {"PT", "P1", 1000.0, 2007.0710678118655, 106.57106781186548},
        {"NOCODE", "P\xC3\xBC" "2", 1021.4152, 1990.0625, 100.2},
        {"TR_", "P4", 1012.125, 2012.0625, 98.5},
        {"A_B", "P5", 1001.0, 2002.0, 3.0},
        {"A_B-2", "P6", 1003.0, 2004.0, 5.0}};
    std::vector<Mark> points;
    std::vector<Mark> names;
    for (auto& feature : *entities) {
        const OGRPoint& point = PointOf(*feature);
        Mark mark{feature->GetFieldAsString("Layer"), feature->GetFieldAsString("Text"),
                  point.getX(), point.getY(), point.getZ()};
        const std::string classes = feature->GetFieldAsString("SubClasses");
        // Sorts the entities into marks and name labels. The height and code labels match neither
        // branch and are left out on purpose of the two lists, which must stay parallel for the
        // comparison below.
        if (classes.find("AcDbPoint") != std::string::npos || mark.label.empty())
            points.push_back(mark);
        else if (mark.layer == "PT-NAME" || mark.layer == "STA-NAME")
            names.push_back(mark);
    }
    // The loop below indexes both lists by the expected entries, so a wrong size has to end the
    // test here.
    ASSERT_EQ(points.size(), expected.size());
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(points[i].layer, expected[i].layer);
        EXPECT_NEAR(points[i].x, expected[i].x, kExact);
        EXPECT_NEAR(points[i].y, expected[i].y, kExact);
        EXPECT_NEAR(points[i].z, expected[i].z, kExact);
        EXPECT_EQ(names[i].label, expected[i].label);
        // Beside the point, above right, at its height.
        EXPECT_GT(names[i].x, expected[i].x);
        // Bounds the offset of the label: for P5 at easting 1001 the name must start between 1001
        // and 1002.
        EXPECT_LT(names[i].x, expected[i].x + 1.0);
        EXPECT_GT(names[i].y, expected[i].y);
        EXPECT_NEAR(names[i].z, expected[i].z, kExact);
    }
}

// DXF: a station that is a point stands at the point, each of its setups,
// and has no label of its own; a station of another name (one a point's
// name begins with, too) stands at its own mark with its name on STA-NAME.
TEST_F(GisWriterTest, DxfStationsOfPointsStandAtThePoints)
{
    const std::string path = Path("stations.dxf");
    const std::vector<StationMark> stations = {
        {"P1", "", {true, 1.0, 2.0, 3.0}},
        {"Q", "", {true, 5.0, 6.0, 7.0}},
        {"P1", "", {true, 1.5, 2.5, 3.5}},
        {"P", "", {true, 8.0, 9.0, 10.0}},
    };
    // The skipped point is P3 again; the four station rows are located and do not change the
    // count.
    EXPECT_EQ(WriteSurvey(GisFormat::Dxf, path, "", kSurvey, stations), 1u);

    // Read as plain lines, because this test compares the numbers exactly as they are written,
    // which values parsed by GDAL would not show.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Each group is a code line and a value line; an entity runs to the next 0.
    std::vector<std::string> marks;
    std::vector<std::string> labels;
    // Steps by two so that it always stands on a code line; starting on an odd line would take
    // values for codes. Codes are compared with their padding to three characters.
    for (std::size_t at = 0; at + 1 < lines.size(); at += 2) {
        if (lines[at] != "  0" || (lines[at + 1] != "POINT" && lines[at + 1] != "TEXT")) continue;
        std::map<std::string, std::string> groups;
        // Collects the groups of one entity up to the next code 0, which opens the following one.
        // If a code repeats, its last value stays.
        for (std::size_t g = at + 2; g + 1 < lines.size() && lines[g] != "  0"; g += 2)
            groups[lines[g]] = lines[g + 1];
        if (lines[at + 1] == "POINT" && groups["  8"] == "STATIONS")
            marks.push_back(groups[" 10"] + " " + groups[" 20"] + " " + groups[" 30"]);
        if (lines[at + 1] == "TEXT" && groups["  8"] == "STA-NAME") labels.push_back(groups["  1"]);
    }
    // The marks follow the order of the station rows: both setups of P1 take the coordinates of
    // the observed point in place of their own 1 2 3 and 1.5 2.5 3.5, while Q and P keep theirs.
    const std::vector<std::string> expectedMarks = {
        "1000 2007.0710678118655 106.57106781186548", "5 6 7",
        "1000 2007.0710678118655 106.57106781186548", "8 9 10"};
    EXPECT_EQ(marks, expectedMarks);
    EXPECT_EQ(labels, (std::vector<std::string>{"Q", "P"}));
}

// A set without any coordinates: empty layers, every record counted.
struct FormatCase {
    const char* name;
    GisFormat format;
    const char* file;
    const char* crs;
};

R326_PRINT_ROW_BY_NAME(FormatCase)

class EveryFormatTest : public GisWriterTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormatTest, NoCoordinatesGiveAnEmptyLayer)
{
    const FormatCase& row = GetParam();
    const std::string path = Path(row.file);
    const std::vector<Observation> survey = {kSurvey[2], kSurvey[2], kSurvey[2]};
    // Three records of the same unlocated point give one skipped point, and the station handed
    // over with them has no mark either.
    EXPECT_EQ(WriteSurvey(row.format, path, row.crs, survey, {kStations[1]}), 1u);
    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    for (int i = 0; i < dataset->GetLayerCount(); ++i)
        EXPECT_EQ(dataset->GetLayer(i)->GetFeatureCount(), 0) << dataset->GetLayer(i)->GetName();
}

// With --force the host hands over an existing file: it is replaced, not
// added to.
TEST_P(EveryFormatTest, ReplacesAnExistingFile)
{
    const FormatCase& row = GetParam();
    const std::string path = Path(row.file);
    WriteSurvey(row.format, path, row.crs, kSurvey, kStations);
    // One observation and no station after a fuller first file: anything kept from the first run
    // would raise the sum of features below.
    WriteSurvey(row.format, path, row.crs, {kSurvey[0]}, {});
    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    GIntBig features = 0;
    for (int i = 0; i < dataset->GetLayerCount(); ++i)
        features += dataset->GetLayer(i)->GetFeatureCount();
    // DXF: the point and its name, height and code labels.
    // GeoPackage: the record and the point; DXF: the mark and its three labels.
    EXPECT_EQ(features, row.format == GisFormat::Dxf ? 4 : row.format == GisFormat::Gpkg ? 2 : 1);
}

TEST_P(EveryFormatTest, AFolderThatDoesNotExistCannotBeCreated)
{
    const FormatCase& row = GetParam();
    const std::string path = Path("no-such-folder/") + row.file;
    try {
        WriteSurvey(row.format, path, row.crs, kSurvey, kStations);
        FAIL() << "no failure for " << path;
    } catch (const Failure& failure) {
        // The whole run is inside the try block, so the test does not fix which call of the writer
        // throws, only the kind and that the message names the path.
        EXPECT_EQ(failure.kind, ErrorKind::CannotCreate);
        EXPECT_NE(failure.message.find(path), std::string::npos) << failure.message;
    }
}

// A file that cannot grow past a few kilobytes, as on a full disk.
TEST_P(EveryFormatTest, AFileThatCannotGrowIsAWriteError)
{
    const FormatCase& row = GetParam();
    const std::string path = Path(row.file);
    std::vector<Observation> survey;
    std::vector<std::string> names;
    // The names are complete before the next loop takes pointers into them. Adding to the vector
    // later could move its strings and leave those pointers dangling.
    for (int i = 0; i < kGrowingRecords; ++i) names.push_back("P" + std::to_string(i));
    for (int i = 0; i < kGrowingRecords; ++i) {
        Observation observation = kSurvey[0];
        observation.point = names[static_cast<std::size_t>(i)].c_str();
        // Spreads the points from easting 1000 to 5999, so no two share a place or a name.
        observation.coordinates.easting += i;
        survey.push_back(observation);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers the soft limit alone; the hard limit stays, so an ordinary process may raise the soft
    // one again afterwards.
    small.rlim_cur = kFileSizeLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::optional<ErrorKind> kind;
    std::string message;
    try {
        WriteSurvey(row.format, path, row.crs, survey, kStations);
    } catch (const Failure& failure) {
        kind = failure.kind;
        message = failure.message;
    }
    // The limit holds for the whole process, so it is lifted before the checks, whose output could
    // otherwise be cut short too.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    // Either kind is accepted, as the limit may be met while the file is being set up or later. If
    // nothing was thrown, the optional is empty, equals neither kind, and the test fails.
    EXPECT_TRUE(kind == ErrorKind::Io || kind == ErrorKind::CannotCreate);
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormatTest,
    ::testing::Values(FormatCase{"gpkg", GisFormat::Gpkg, "s.gpkg", ""},
                      FormatCase{"geojson", GisFormat::GeoJson, "s.geojson", "EPSG:32633"},
                      FormatCase{"kml", GisFormat::Kml, "s.kml", "EPSG:32633"},
                      FormatCase{"dxf", GisFormat::Dxf, "s.dxf", ""}),
    CaseName());

// The checks before the import: what they find, and GDAL's reason.
struct OptionCase {
    const char* name;
    GisFormat format;
    const char* path;
    const char* crs;
    GisOptionFault fault;
    const char* reason;  // a part of the reason
};

R326_PRINT_ROW_BY_NAME(OptionCase)

class GisOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(GisOptionsTest, RefusesWhatCannotBeWritten)
{
    const OptionCase& row = GetParam();
    const GisOptionCheck check = CheckGisOptions(row.format, row.path, row.crs);
    EXPECT_EQ(check.fault, row.fault) << check.reason;
    // Matches a part of the reason, so the rest of the wording is free to differ.
    EXPECT_NE(check.reason.find(row.reason), std::string::npos) << check.reason;
}

// The last row differs from the unreadable ones: its site grid is a valid system, but it has no
// tie to the earth, so there is no way from it to the longitude and latitude GeoJSON needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, GisOptionsTest,
    ::testing::Values(
        OptionCase{"gpkg_local", GisFormat::Gpkg, "a.gpkg", "", GisOptionFault::None, ""},
        OptionCase{"dxf_local", GisFormat::Dxf, "a.dxf", "", GisOptionFault::None, ""},
        OptionCase{"gpkg_epsg", GisFormat::Gpkg, "a.gpkg", "EPSG:25833", GisOptionFault::None, ""},
        OptionCase{"geojson_proj_string", GisFormat::GeoJson, "a.geojson",
                   "+proj=utm +zone=33 +ellps=GRS80 +units=m +no_defs", GisOptionFault::None, ""},
        OptionCase{"kml_epsg", GisFormat::Kml, "a.kml", "EPSG:31467", GisOptionFault::None, ""},
        OptionCase{"no_output_file", GisFormat::Gpkg, "", "", GisOptionFault::NoFile, ""},
        OptionCase{"geojson_needs_crs", GisFormat::GeoJson, "a.geojson", "",
                   GisOptionFault::NeedsCrs, ""},
        OptionCase{"kml_needs_crs", GisFormat::Kml, "a.kml", "", GisOptionFault::NeedsCrs, ""},
        OptionCase{"unknown_crs", GisFormat::Gpkg, "a.gpkg", "EPSG:999999",
                   GisOptionFault::UnreadableCrs, "crs not found"},
        OptionCase{"garbage_crs", GisFormat::Dxf, "a.dxf", "local grid",
                   GisOptionFault::UnreadableCrs, ""},
        OptionCase{"engineering_crs_to_wgs84", GisFormat::GeoJson, "a.geojson",
                   "LOCAL_CS[\"site grid\",UNIT[\"metre\",1],AXIS[\"Easting\",EAST],"
                   "AXIS[\"Northing\",NORTH]]",
                   GisOptionFault::NoLonLatTransform, "EPSG:4326"}),
    CaseName());

TEST_F(GisWriterTest, ReadsTheCrsFromAWktFile)
{
    const std::string wktPath = Path("utm33.wkt");
    OGRSpatialReference utm;
    utm.importFromEPSG(25833);
    char* wkt = nullptr;
    // GDAL allocates the text and leaves it to the caller, hence the CPLFree after it is written
    // out.
    utm.exportToWkt(&wkt);
    std::FILE* file = std::fopen(wktPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(wkt, file);
    // Closing flushes the text to disk; the writer opens the same file by its path further down.
    std::fclose(file);
    CPLFree(wkt);

    const std::string path = Path("wkt.gpkg");
    WriteSurvey(GisFormat::Gpkg, path, wktPath, kSurvey, kStations);
    const GDALDatasetUniquePtr dataset = Open(path);
    ASSERT_NE(dataset, nullptr);
    OGRLayer* points = dataset->GetLayerByName("points");
    ASSERT_NE(points, nullptr);
    const OGRSpatialReference* srs = points->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    // Compares the definitions themselves, so the test does not depend on an authority code
    // surviving the way through the text file.
    EXPECT_TRUE(srs->IsSame(&utm));
}

// The exit code the test's end of memory gives, to tell it from an abort.
constexpr int kTestOutOfMemoryExit = 71;

[[noreturn]] void TestOutOfMemoryEnd()
{
    // Leaves at once, without exit handlers or destructors of static objects, so nothing that runs
    // at exit can change the code the test waits for.
    _exit(kTestOutOfMemoryExit);
}

// An allocation GDAL cannot fail (CPLMalloc) ends the process through the
// end the host set, never by abort, which would leave the temporaries.
TEST(GisWriterMemory, AFatalAllocationFailureEndsThroughTheHostsEnd)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reports an allocation this large itself";
#endif
    // The block runs in a child process, so the end it sets and the exit do not touch the other
    // tests. Half the range of size_t, about 9.2e18 bytes on a 64-bit system, is more than can be
    // allocated, and CPLMalloc treats that as fatal instead of returning null. If it did return,
    // the child would not leave with the expected code and the test would fail.
    EXPECT_EXIT(
        {
            SetOutOfMemoryEnd(&TestOutOfMemoryEnd);
            // Registers GDAL's drivers and the writer's error handler.
            CheckGisOptions(GisFormat::Gpkg, "a.gpkg", "EPSG:25833");
            void* never = CPLMalloc(std::numeric_limits<std::size_t>::max() / 2);
            CPLFree(never);
        },
        testing::ExitedWithCode(kTestOutOfMemoryExit), "");
}

}  // namespace
}  // namespace r326
