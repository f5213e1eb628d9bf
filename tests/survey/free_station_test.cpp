// The free-station fit on stations generated from a known truth: the
// station recovered from 2, 3 and 4 known points, with and without
// distances, a blundered point left out, and too few points refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "survey/free_station.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Recovered coordinates agree with the truth within this, m, and the
// orientation within kOrientationToleranceGon.
constexpr double kTolerance = 0.0001;
constexpr double kOrientationToleranceGon = 0.00001;
constexpr double kToleranceMm = 10.0;

// A known point as seen from the true station: its bearing and horizontal
// distance from it, its height difference, and what is planted on its
// observation.
struct Sight {
    double bearingGon;
    double distance;
    double rise;
    bool measured = true;         // a distance was measured
    double distanceError = 0.0;   // m added to the measured distance
    double directionErrorMgon = 0.0;
    double riseError = 0.0;       // m added to the measured height difference
};

struct FitCase {
    const char* name;
    double easting, northing, height, orientationGon;  // the true station
    std::vector<Sight> sights;
    bool solved;
    std::vector<std::size_t> leftOut;
    int redundancy;
};
R326_PRINT_ROW_BY_NAME(FitCase)

std::vector<FreeStationTarget> Targets(const FitCase& c)
{
    std::vector<FreeStationTarget> targets;
    for (const Sight& sight : c.sights) {
        FreeStationTarget target;
        target.name = "K" + std::to_string(targets.size() + 1);
        const double t = sight.bearingGon * kPi / 200.0;
        target.easting = c.easting + sight.distance * std::sin(t);
        target.northing = c.northing + sight.distance * std::cos(t);
        target.height = c.height + sight.rise;
        target.direction = std::fmod(sight.bearingGon - c.orientationGon +
                                         sight.directionErrorMgon / 1000.0 + 400.0, 400.0);
        if (sight.measured) {
            target.distance = sight.distance + sight.distanceError;
            target.rise = sight.rise + sight.riseError;
        }
        targets.push_back(target);
    }
    return targets;
}

const FitCase kFitCases[] = {
    {"TwoPointsWithDistances", 5000.0, 8000.0, 50.0, 37.5,
     {{20.0, 80.0, 1.2}, {140.0, 120.0, -0.8}}, true, {}, 1},
    {"ThreePointsOnANationalGrid", 512345.678, 5412345.678, 312.4, 250.125,
     {{10.0, 150.0, 2.0}, {130.0, 90.0, -1.0}, {290.0, 60.0, 0.5}}, true, {}, 3},
    {"FourPointsAroundTheStation", 1000.0, 2000.0, 100.0, 399.99,
     {{50.0, 45.0, 0.1}, {150.0, 70.0, 0.2}, {250.0, 30.0, -0.3}, {350.0, 110.0, 0.0}}, true, {},
     5},
    {"OrientationNearAQuarterCircle", 0.0, 0.0, 0.0, 100.0,
     {{30.0, 50.0, 0.0, false}, {160.0, 40.0, 0.0, false}, {280.0, 70.0, 0.0, false}}, true, {}, 0},
    {"FourPointsByDirectionsOnly", 2000.0, 3000.0, 0.0, 123.456,
     {{0.0, 50.0, 0.0, false}, {110.0, 40.0, 0.0, false}, {205.0, 90.0, 0.0, false},
      {300.0, 60.0, 0.0, false}}, true, {}, 1},
    {"OneDistanceAndTwoDirections", 100.0, 100.0, 10.0, 300.0,
     {{10.0, 60.0, 1.0}, {140.0, 50.0, 0.0, false}, {260.0, 80.0, 0.0, false}}, true, {}, 1},
    // K3's distance is read 60 mm long: it misses, and the other three
    // place the station.
    {"BlunderedDistanceLeftOut", 5000.0, 8000.0, 50.0, 12.0,
     {{20.0, 80.0, 1.2}, {120.0, 100.0, -0.8}, {210.0, 70.0, 0.4, true, 0.06},
      {310.0, 90.0, 0.0}}, true, {2}, 3},
    // K1's height is 80 mm off: its height residual is the largest.
    {"BlunderedHeightLeftOut", 5000.0, 8000.0, 50.0, 12.0,
     {{20.0, 80.0, 1.2, true, 0.0, 0.0, 0.08}, {120.0, 100.0, -0.8}, {240.0, 70.0, 0.4}}, true,
     {0}, 1},
    // Of two, nothing tells which is wrong: both kept.
    {"TwoPointsBlunderedKeptBoth", 5000.0, 8000.0, 50.0, 12.0,
     {{20.0, 80.0, 1.2, true, 0.05}, {150.0, 100.0, -0.8}}, true, {}, 1},
};

class FreeStationFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FreeStationFitTest, RecoversTheStation)
{
    const FitCase& c = GetParam();
    const FreeStationFit fit = FitFreeStation(Targets(c), FreeStationPrecisions(), kToleranceMm);
    ASSERT_EQ(fit.solved, c.solved) << fit.reason;
    EXPECT_EQ(fit.leftOut, c.leftOut);
    EXPECT_EQ(fit.redundancy, c.redundancy);
    // A blunder left in spreads over the others: only the cases without
    // one kept are held to the truth.
    const bool clean = c.name != std::string("TwoPointsBlunderedKeptBoth");
    if (!clean) return;
    EXPECT_NEAR(fit.easting, c.easting, kTolerance);
    EXPECT_NEAR(fit.northing, c.northing, kTolerance);
    EXPECT_NEAR(std::remainder(fit.orientation - c.orientationGon, 400.0), 0.0,
                kOrientationToleranceGon);
    const bool heights = c.sights.front().measured || c.sights.back().measured;
    if (heights) EXPECT_NEAR(fit.height, c.height, kTolerance);
    else EXPECT_TRUE(std::isnan(fit.height));
    ASSERT_EQ(fit.residuals.size(), c.sights.size());
    for (std::size_t i = 0; i < c.sights.size(); ++i) {
        const bool left = std::find(c.leftOut.begin(), c.leftOut.end(), i) != c.leftOut.end();
        EXPECT_EQ(fit.residuals[i].used, !left) << i;
        if (left) EXPECT_GT(fit.residuals[i].positionMm + std::fabs(fit.residuals[i].heightMm), 50.0);
        else EXPECT_LT(fit.residuals[i].positionMm, 0.1) << i;
    }
    EXPECT_GT(fit.sdEasting, 0.0);
    EXPECT_LT(fit.sdEasting, 0.01);
    EXPECT_GT(fit.sdOrientation, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Generated, FreeStationFitTest, testing::ValuesIn(kFitCases), CaseName());

TEST(FreeStationFit, ReportsTheResidualOfABlunderItKeeps)
{
    // Two points, K1's distance 50 mm long: the fit splits the miss between
    // them, each beyond the tolerance.
    const FitCase c = kFitCases[8];
    const FreeStationFit fit = FitFreeStation(Targets(c), FreeStationPrecisions(), kToleranceMm);
    ASSERT_TRUE(fit.solved);
    EXPECT_GT(fit.residuals[0].positionMm, 10.0);
    EXPECT_GT(fit.residuals[1].positionMm, 10.0);
}

struct RefusedCase {
    const char* name;
    std::vector<Sight> sights;
    const char* reason;
};
R326_PRINT_ROW_BY_NAME(RefusedCase)

const RefusedCase kRefusedCases[] = {
    {"NoKnownPoint", {},
     "a free station needs two known points with distances or three in all, and it observes no "
     "known point"},
    {"OneWithADistance", {{20.0, 80.0, 0.0}},
     "a free station needs two known points with distances or three in all, and it observes 1 "
     "known point, with a distance"},
    {"TwoOneWithADistance", {{20.0, 80.0, 0.0}, {120.0, 80.0, 0.0, false}},
     "a free station needs two known points with distances or three in all, and it observes 2 "
     "known points, 1 with a distance"},
    {"TwoByDirections", {{20.0, 80.0, 0.0, false}, {120.0, 80.0, 0.0, false}},
     "a free station needs two known points with distances or three in all, and it observes 2 "
     "known points, none with a distance"},
    // Three points on a circle through the station: the angles between
    // them are the same anywhere on that circle.
    {"OnTheDangerCircle",
     {{0.0, 100.0 * std::sqrt(2.0), 0.0, false}, {100.0, 100.0 * std::sqrt(2.0), 0.0, false},
      {50.0, 200.0, 0.0, false}},
     "the known points it observes do not determine it (the station lies on a line with them or "
     "on the circle through them)"},
};

class FreeStationRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(FreeStationRefusedTest, SaysWhy)
{
    FitCase c{"", 1000.0, 2000.0, 0.0, 50.0, GetParam().sights, false, {}, 0};
    const FreeStationFit fit = FitFreeStation(Targets(c), FreeStationPrecisions(), kToleranceMm);
    EXPECT_FALSE(fit.solved);
    EXPECT_EQ(fit.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Generated, FreeStationRefusedTest, testing::ValuesIn(kRefusedCases),
                         CaseName());

}  // namespace

}  // namespace r326
