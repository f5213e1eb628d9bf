// The point scale factor from PROJ against the transverse Mercator series,
// and a job on UTM zone 33 far from its central meridian surveyed on the
// grid against the same job computed in the grid by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <ogr_spatialref.h>

#include "geometry/angle_constants.h"
#include "survey/grid_scale.h"
#include "survey/network_adjustment.h"
#include "survey/traverse_solver.h"
#include "tests/case_name.h"
#include "tests/survey/survey_support.h"
#include "writers/gis/point_scale.h"

namespace r326 {
namespace {

// UTM zone 33: central meridian 15 degrees east, scale 0.9996 on it.
constexpr double kCentralMeridian = 15.0;
constexpr double kUtmScale = 0.9996;
// The second eccentricity squared of GRS 80 and of WGS 84 (the same to
// 1e-11, far below what the series is held to here).
constexpr double kSecondEccentricitySquared = 0.00673949677548;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The transverse Mercator point scale factor at longitude, latitude
// (degrees) by the series k = k0 (1 + (1 + C) A^2/2 + (5 - 4T + 42C + 13C^2
// - 28 e'^2) A^4/24 + (61 - 148T + 16T^2) A^6/720), A = (lon - lon0) cos
// lat, T = tan^2 lat, C = e'^2 cos^2 lat; its next term is below 1e-11
// within 5 degrees of the meridian.
double SeriesScale(double longitude, double latitude)
{
    const double phi = latitude * kDegree;
    const double a = (longitude - kCentralMeridian) * kDegree * std::cos(phi);
    const double t = std::tan(phi) * std::tan(phi);
    const double c = kSecondEccentricitySquared * std::cos(phi) * std::cos(phi);
    const double a2 = a * a;
    return kUtmScale * (1.0 + (1.0 + c) * a2 / 2.0 +
                        (5.0 - 4.0 * t + 42.0 * c + 13.0 * c * c - 28.0 * kSecondEccentricitySquared) *
                            a2 * a2 / 24.0 +
                        (61.0 - 148.0 * t + 16.0 * t * t) * a2 * a2 * a2 / 720.0);
}

// Longitude, latitude (degrees) to the grid of `crs`, through GDAL.
struct Grid {
    double easting, northing;
};
Grid Project(const std::string& crs, double longitude, double latitude)
{
    OGRSpatialReference geographic, projected;
    geographic.SetWellKnownGeogCS("WGS84");
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    EXPECT_EQ(projected.SetFromUserInput(crs.c_str()), OGRERR_NONE);
    projected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> forward(
        OGRCreateCoordinateTransformation(&geographic, &projected));
    double x = longitude, y = latitude;
    EXPECT_TRUE(forward && forward->Transform(1, &x, &y));
    return {x, y};
}

std::unique_ptr<PointScale> ScaleOf(const std::string& crs)
{
    GisOptionCheck check;
    std::unique_ptr<PointScale> scale = CreatePointScale(crs, check);
    EXPECT_EQ(check.fault, GisOptionFault::None) << check.reason;
    return scale;
}

struct FactorCase {
    const char* name;
    const char* crs;
    double longitude, latitude;  // degrees
};
R326_PRINT_ROW_BY_NAME(FactorCase)

const FactorCase kFactors[] = {
    {"on_the_central_meridian", "EPSG:25833", 15.0, 48.0},
    {"two_degrees_east", "EPSG:25833", 17.0, 50.0},
    {"far_east_of_the_meridian", "EPSG:25833", 18.8, 47.5},
    {"far_west_of_the_meridian", "EPSG:25833", 11.5, 54.0},
    {"wgs84_utm", "EPSG:32633", 18.8, 47.5},
    {"with_a_vertical_system", "EPSG:25833+5783", 18.8, 47.5},
};

class PointScaleTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(PointScaleTest, IsTheTransverseMercatorScaleAtTheGridPoint)
{
    const FactorCase& c = GetParam();
    const Grid grid = Project(c.crs, c.longitude, c.latitude);
    const std::unique_ptr<PointScale> scale = ScaleOf(c.crs);
    ASSERT_TRUE(scale);
    EXPECT_NEAR(scale->At(grid.easting, grid.northing), SeriesScale(c.longitude, c.latitude), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Utm33, PointScaleTest, ::testing::ValuesIn(kFactors), CaseName());

struct UnscaledCase {
    const char* name;
    const char* crs;
    GisOptionFault fault;
};
R326_PRINT_ROW_BY_NAME(UnscaledCase)

const UnscaledCase kUnscaled[] = {
    {"geographic", "EPSG:4258", GisOptionFault::None},
    {"unknown_code", "EPSG:999999", GisOptionFault::UnreadableCrs},
    {"not_a_system", "no such system", GisOptionFault::UnreadableCrs},
};

class NoPointScaleTest : public ::testing::TestWithParam<UnscaledCase> {};

TEST_P(NoPointScaleTest, HasNoScale)
{
    GisOptionCheck check;
    EXPECT_FALSE(CreatePointScale(GetParam().crs, check));
    EXPECT_EQ(check.fault, GetParam().fault) << check.reason;
}

INSTANTIATE_TEST_SUITE_P(Systems, NoPointScaleTest, ::testing::ValuesIn(kUnscaled), CaseName());

// A link traverse on UTM zone 33, some 290 km east of its meridian, at
// 500 m above the ellipsoid: A (given) backsights R, B and C are
// traverse stations, D closes on Z; P1 to P3 are side shots. Legs of some
// 200 m: the station's factor serves a leg to 0.1 mm (a line's own factor
// differs from its station's by half the change of the point scale along
// it, 1e-6 over 200 m east here, and by the height factor of half its
// height difference).
struct JobPoint {
    const char* name;
    double longitude, latitude;  // degrees
    double height;               // m above the ellipsoid
};
const JobPoint kJob[] = {
    {"A", 18.8000, 47.5000, 500.0},  {"R", 18.8020, 47.5015, 503.0},
    {"B", 18.8025, 47.5005, 498.0},  {"C", 18.8050, 47.4995, 504.0},
    {"D", 18.8075, 47.5008, 501.0},  {"Z", 18.8095, 47.4990, 497.0},
    {"P1", 18.8010, 47.4990, 499.0}, {"P2", 18.8035, 47.5018, 505.0},
    {"P3", 18.8085, 47.5020, 502.0},
};
const char* const kJobPointings[][2] = {
    {"A", "R"}, {"A", "B"}, {"A", "P1"}, {"B", "A"}, {"B", "C"}, {"B", "P2"},
    {"C", "B"}, {"C", "D"}, {"D", "C"},  {"D", "Z"}, {"D", "P3"},
};
constexpr const char* kUtm33 = "EPSG:25833";

const JobPoint& JobPointNamed(const std::string& name)
{
    for (const JobPoint& point : kJob)
        if (name == point.name) return point;
    ADD_FAILURE() << "no point " << name;
    return kJob[0];
}

Grid GridOf(const JobPoint& point) { return Project(kUtm33, point.longitude, point.latitude); }

// The ground distance of a line the test computes on the grid: its grid
// length over the line's scale factor (Simpson's rule over the series'
// factors at its ends and its middle) and over the height factor at its
// mean height above the ellipsoid.
double GroundDistance(const JobPoint& from, const JobPoint& to)
{
    const Grid a = GridOf(from), b = GridOf(to);
    const double middle =
        SeriesScale((from.longitude + to.longitude) / 2.0, (from.latitude + to.latitude) / 2.0);
    const double lineScale = (SeriesScale(from.longitude, from.latitude) + 4.0 * middle +
                              SeriesScale(to.longitude, to.latitude)) /
                             6.0;
    const double meanHeight = (from.height + to.height) / 2.0;
    const double heightFactor = kEarthRadiusMetres / (kEarthRadiusMetres + meanHeight);
    return std::hypot(b.easting - a.easting, b.northing - a.northing) / (lineScale * heightFactor);
}

// The job as measured: grid bearings as directions (orientation 0), ground
// distances, and the height differences of heights `heightShift` below the
// ellipsoidal ones (heights above the geoid when the shift is the geoid
// separation).
std::vector<Shot> MeasuredJob()
{
    std::vector<Shot> shots;
    for (const auto& pointing : kJobPointings) {
        const JobPoint& from = JobPointNamed(pointing[0]);
        const JobPoint& to = JobPointNamed(pointing[1]);
        const Grid a = GridOf(from), b = GridOf(to);
        double bearing = std::atan2(b.easting - a.easting, b.northing - a.northing) / kRadPerGon;
        if (bearing < 0.0) bearing += 400.0;
        shots.push_back({pointing[0], pointing[1], bearing, GroundDistance(from, to),
                         to.height - from.height});
    }
    return shots;
}

struct JobCase {
    const char* name;
    double geoidSeparation;  // m: the job's heights are this much below the ellipsoidal ones
    bool reduce;             // the survey reduces to the grid
    double largestOffsetMm;  // of a point from its truth, at least
};
R326_PRINT_ROW_BY_NAME(JobCase)

const JobCase kJobs[] = {
    {"ellipsoidal_heights", 0.0, true, 0.0},
    {"heights_above_the_geoid", 44.0, true, 0.0},
    // Not reduced, every distance is some 530 ppm short of the grid's.
    {"not_reduced", 0.0, false, 300.0},
};

class UtmJobTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(UtmJobTest, SurveyedOnTheGridMatchesTheGridWithin2Mm)
{
    const JobCase& c = GetParam();
    const Grid a = GridOf(JobPointNamed("A")), r = GridOf(JobPointNamed("R")),
               z = GridOf(JobPointNamed("Z"));
    StationTable stations;
    stations["A"] = {a.easting, a.northing, 500.0 - c.geoidSeparation, 0.0, false};
    const ControlTable control = {{"R", {r.easting, r.northing, 503.0 - c.geoidSeparation}},
                                  {"Z", {z.easting, z.northing, 497.0 - c.geoidSeparation}}};
    std::shared_ptr<PointScale> utm = ScaleOf(kUtm33);
    ASSERT_TRUE(utm);
    SurveySettings settings;
    AdjustmentSettings adjustment;
    if (c.reduce) {
        settings.gridScale = ProjectedGridScale(
            [utm](double easting, double northing) { return utm->At(easting, northing); },
            c.geoidSeparation);
        adjustment.gridScale = settings.gridScale;
    }
    const std::vector<Shot> shots = MeasuredJob();
    const KeepingSink sink = Solve(shots, stations, control, settings);
    ObservationSet set;
    for (const Shot& shot : shots) {
        PointBlock block;
        block.station = shot.station;
        block.point = shot.point;
        block.horizAngle = shot.horizAngle;
        block.zenithAngle = std::atan2(shot.horizDist, shot.vertDist) / kRadPerGon;
        block.slopeDist = std::hypot(shot.horizDist, shot.vertDist);
        set.Add(block);
    }
    const AdjustmentResult adjusted = AdjustNetwork(set, stations, control, adjustment);
    ASSERT_TRUE(adjusted.Solved());

    double largestOnePass = 0.0, largestAdjusted = 0.0;
    for (const JobPoint& point : kJob) {
        const Grid truth = GridOf(point);
        const PointCoordinates onePass = sink.PointAt(point.name);
        largestOnePass = std::max(largestOnePass, std::hypot(onePass.easting - truth.easting,
                                                             onePass.northing - truth.northing));
        for (const AdjustedPoint& p : adjusted.points)
            if (p.name == point.name)
                largestAdjusted = std::max(largestAdjusted, std::hypot(p.easting - truth.easting,
                                                                       p.northing - truth.northing));
    }
    if (c.reduce) {
        EXPECT_LT(largestOnePass * 1000.0, 2.0);
        EXPECT_LT(largestAdjusted * 1000.0, 2.0);
        // Some 290 km east of the meridian at 500 m: 1.000606 times 0.999922.
        EXPECT_NEAR(sink.At("A").gridScaleFactor, 1.000528, 0.000001);
    } else {
        EXPECT_GT(largestOnePass * 1000.0, c.largestOffsetMm);
    }
}

INSTANTIATE_TEST_SUITE_P(Utm33, UtmJobTest, ::testing::ValuesIn(kJobs), CaseName());

}  // namespace
}  // namespace r326
