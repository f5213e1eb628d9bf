// The intersection of direction-only rays, against generated truth: rays
// are cast from their stations at a known point, and the point is found
// again.

#include "survey/intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"

namespace r326 {
namespace {

// A point found again within this, m.
constexpr double kRecovered = 1e-4;

struct Mark {
    double easting, northing;
};

// The ray from `from` at the point (e, n, h): the bearing to it, and the
// zenith angle that reaches it from an axis 1.5 m above a mark at height 0
// onto a target 2.0 m above it (0: no zenith read), plus an error of the
// bearing.
IntersectionRay RayAt(Mark from, double e, double n, double h, double errorMgon, bool zenith)
{
    IntersectionRay ray;
    ray.easting = from.easting;
    ray.northing = from.northing;
    ray.bearing = BearingGon(e - from.easting, n - from.northing) + errorMgon / kMgonPerGon;
    ray.axisHeight = 1.5;
    ray.targetHeight = 2.0;
    const double distance = std::hypot(e - from.easting, n - from.northing);
    ray.zenith = zenith ? std::atan2(distance, h + 2.0 - 1.5) * kGonPerRad : 0.0;
    return ray;
}

struct Case {
    const char* name;
    std::vector<Mark> stations;
    std::vector<double> errorsMgon;  // of each ray's bearing
    bool zenith;                     // the rays carry a zenith angle
    IntersectionFault fault;
    double angleGon;   // the crossing angle expected
    double withinM;    // the point found within this of the truth
    double maxResidualMgon;
};

// The point every case observes.
constexpr double kE = 1000.0, kN = 2000.0, kH = 50.0;

const Case kCases[] = {
    {"right_angle", {{900, 2000}, {1000, 1900}}, {0, 0}, true, IntersectionFault::None, 100,
     kRecovered, 0},
    {"sixty_gon", {{900, 2000}, {1000 - 58.778525229247315, 2000 - 80.90169943749474}},
     {0, 0}, true, IntersectionFault::None, 60, kRecovered, 0},
    {"flat_crossing_reversed", {{900, 2000}, {1100, 2010}}, {0, 0}, true, IntersectionFault::None,
     6.3451, kRecovered, 0},
    {"three_exact", {{900, 2000}, {1000, 1900}, {1080, 2060}}, {0, 0, 0}, true,
     IntersectionFault::None, 100, kRecovered, 0},
    // One mgon of error on a ray of some 100 m moves the point a few mm;
    // the third ray shows the residual.
    {"three_one_wrong", {{900, 2000}, {1000, 1900}, {1080, 2060}}, {0, 0, 3}, true,
     IntersectionFault::None, 100, 0.005, 1.5},
    {"no_zenith", {{900, 2000}, {1000, 1900}}, {0, 0}, false, IntersectionFault::None, 100,
     kRecovered, 0},
    {"one_ray", {{900, 2000}}, {0}, true, IntersectionFault::TooFewRays, 0, 0, 0},
    {"parallel", {{900, 2000}, {800, 2000}}, {0, 0}, true, IntersectionFault::Parallel, 0, 0, 0},
    {"one_mark", {{900, 2000}, {900, 2000}}, {0, 500}, true, IntersectionFault::Parallel, 0, 0, 0},
    // The second ray points away from the first's: they cross behind it.
    {"behind", {{900, 2000}, {1000, 1900}}, {200000, 0}, true, IntersectionFault::Behind, 100, 0,
     0},
};

class IntersectionCase : public ::testing::TestWithParam<Case> {};

TEST_P(IntersectionCase, FindsThePointAgain)
{
    const Case& c = GetParam();
    std::vector<IntersectionRay> rays;
    for (std::size_t i = 0; i < c.stations.size(); ++i)
        rays.push_back(RayAt(c.stations[i], kE, kN, kH, c.errorsMgon[i], c.zenith));
    const Intersection found = Intersect(rays, 1.0, 0.0);
    ASSERT_EQ(found.fault, c.fault);
    if (c.fault == IntersectionFault::TooFewRays || c.fault == IntersectionFault::Parallel) return;
    EXPECT_NEAR(found.angleGon, c.angleGon, 1e-3);
    if (!found.Located()) return;
    EXPECT_NEAR(found.easting, kE, c.withinM);
    EXPECT_NEAR(found.northing, kN, c.withinM);
    EXPECT_EQ(found.angleGon < kPoorIntersectionGon, c.angleGon < kPoorIntersectionGon);
    if (c.zenith) {
        EXPECT_EQ(found.heights, static_cast<int>(rays.size()));
        EXPECT_NEAR(found.height, kH, c.withinM);
    } else {
        EXPECT_EQ(found.heights, 0);
        EXPECT_TRUE(std::isnan(found.height));
    }
    EXPECT_NEAR(found.maxResidualMgon, c.maxResidualMgon, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rays, IntersectionCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(Intersection, SdsFollowTheDirectionSdOverTheDistance)
{
    // At right angles over 100 m, each ray's 1 mgon (15.708 urad) moves the
    // point across it by 1.5708 mm; halving the distance of one ray halves
    // its share.
    const struct {
        Mark first, second;
        double sdEastingMm, sdNorthingMm;
    } rows[] = {
        {{900, 2000}, {1000, 1900}, 1.5708, 1.5708},
        {{950, 2000}, {1000, 1900}, 1.5708, 0.7854},
    };
    for (const auto& row : rows) {
        const Intersection found = Intersect(
            {RayAt(row.first, kE, kN, kH, 0, true), RayAt(row.second, kE, kN, kH, 0, true)}, 1.0,
            0.0);
        ASSERT_TRUE(found.Located());
        EXPECT_NEAR(found.sdEasting * kMmPerMetre, row.sdEastingMm, 1e-4);
        EXPECT_NEAR(found.sdNorthing * kMmPerMetre, row.sdNorthingMm, 1e-4);
    }
}

TEST(Intersection, HeightCarriesTheCurvatureTerm)
{
    // Two rays over 1 km each: the height with the curvature term of
    // (1 - 0.13) D^2/(2R) is 68.2 mm above the one without, for rays whose
    // zeniths were cast without it.
    const Mark first{0, 2000}, second{1000, 1000};
    const Intersection plain =
        Intersect({RayAt(first, kE, kN, kH, 0, true), RayAt(second, kE, kN, kH, 0, true)}, 1, 0);
    const Intersection curved =
        Intersect({RayAt(first, kE, kN, kH, 0, true), RayAt(second, kE, kN, kH, 0, true)}, 1, 0.87);
    EXPECT_NEAR((curved.height - plain.height) * kMmPerMetre, 68.2, 0.05);
}

TEST(Intersection, HeightTakesTheGroundDistanceOfAGrid)
{
    // Rays on a grid 555 ppm longer than the ground, their zeniths read
    // over the ground: the point 50.5 m above their axes is found at its
    // height, not 28 mm above it as over the grid distance.
    constexpr double kGridFactor = 1.000555;
    const Mark first{900, 2000}, second{1000, 1900};
    std::vector<IntersectionRay> rays = {RayAt(first, kE, kN, kH, 0, true),
                                         RayAt(second, kE, kN, kH, 0, true)};
    for (IntersectionRay& ray : rays) {
        const double grid = std::hypot(kE - ray.easting, kN - ray.northing);
        ray.zenith = std::atan2(grid / kGridFactor, kH + 2.0 - 1.5) * kGonPerRad;
        ray.gridScale = kGridFactor;
    }
    const Intersection found = Intersect(rays, 1.0, 0.0);
    ASSERT_TRUE(found.Located());
    EXPECT_NEAR(found.height, kH, kRecovered);
}

TEST(Intersection, CrossingAngleFoldsToAQuarterCircle)
{
    const struct {
        double a, b, angle;
    } rows[] = {{0, 100, 100}, {10, 390, 20}, {0, 190, 10}, {50, 250, 0}, {399, 1, 2}};
    for (const auto& row : rows) EXPECT_NEAR(CrossingAngleGon(row.a, row.b), row.angle, 1e-9);
}

}  // namespace
}  // namespace r326
