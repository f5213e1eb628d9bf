// Distances reduced to the grid: a traverse measured on the ground, whose
// true coordinates are on a grid of known combined scale factor, surveyed
// in one pass and adjusted with the factor given by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "survey/grid_scale.h"
#include "survey/network_adjustment.h"
#include "survey/station_report.h"
#include "tests/case_name.h"
#include "tests/survey/survey_support.h"
#include "survey/traverse_solver.h"

namespace r326 {
namespace {

// The grid coordinates of the job: station A (given) backsights control
// point R and places B, which sees A back and closes on control point C;
// P is a side shot from A.
struct TruePoint {
    const char* name;
    double easting, northing, height;
};
const TruePoint kTruth[] = {
    {"A", 1000.0, 2000.0, 500.0}, {"R", 1000.0, 2300.0, 505.0}, {"B", 1250.0, 2100.0, 502.0},
    {"C", 1500.0, 1900.0, 498.0}, {"P", 1200.0, 1800.0, 501.0},
};
// The pointings: station, point.
const char* const kPointings[][2] = {{"A", "R"}, {"A", "B"}, {"A", "P"}, {"B", "A"}, {"B", "C"}};

const TruePoint& Truth(const std::string& name)
{
    for (const TruePoint& point : kTruth)
        if (name == point.name) return point;
    ADD_FAILURE() << "no point " << name;
    return kTruth[0];
}

// The combined factor of each station the job was measured with.
struct StationFactors {
    double a, b;
    double At(const std::string& station) const { return station == "A" ? a : b; }
};

// The shots as measured on the ground: the grid bearing as the direction
// (every station's orientation 0), the grid distance over the station's
// factor, the grid height difference.
std::vector<Shot> GroundShots(const StationFactors& factors)
{
    std::vector<Shot> shots;
    for (const auto& pointing : kPointings) {
        const TruePoint& from = Truth(pointing[0]);
        const TruePoint& to = Truth(pointing[1]);
        const double de = to.easting - from.easting, dn = to.northing - from.northing;
        double bearing = std::atan2(de, dn) / kRadPerGon;
        if (bearing < 0.0) bearing += 400.0;
        shots.push_back({pointing[0], pointing[1], bearing,
                         std::hypot(de, dn) / factors.At(pointing[0]), to.height - from.height});
    }
    return shots;
}

StationTable GivenA()
{
    StationTable stations;
    stations["A"] = {1000.0, 2000.0, 500.0, 0.0, false};
    return stations;
}

ControlTable Control()
{
    return {{"R", {1000.0, 2300.0, 505.0}}, {"C", {1500.0, 1900.0, 498.0}}};
}

// A scale that gives each station the factor it was measured with.
GridScale ScaleOf(const StationFactors& factors)
{
    return [factors](const PointCoordinates& mark) {
        return mark.easting < 1100.0 ? factors.a : factors.b;
    };
}

double OffsetMm(const PointCoordinates& point, const std::string& name)
{
    const TruePoint& truth = Truth(name);
    return std::hypot(point.easting - truth.easting, point.northing - truth.northing) * 1000.0;
}

struct OnePassCase {
    const char* name;
    StationFactors measured;  // the factors the ground distances were measured with
    bool reduce;              // the survey is given those factors
    double reportedA;         // station A's factor in its solution; NaN: none
    double missAtCMm;         // the linear misclosure on C, mm
    double offsetOfPMm;       // P from its truth, mm
};

const OnePassCase kOnePass[] = {
    {"utm_far_from_the_meridian", {1.000463, 1.000463}, true, 1.000463, 0.0, 0.0},
    {"utm_on_the_meridian", {0.9996, 0.9996}, true, 0.9996, 0.0, 0.0},
    {"factor_one_is_off", {1.0, 1.0}, true, 1.0, 0.0, 0.0},
    {"a_factor_per_station", {1.0004, 1.0006}, true, 1.0004, 0.0, 0.0},
    // Not reduced: every distance 463 ppm short; C lies 509.9 m from A,
    // P 282.8 m.
    {"not_reduced", {1.000463, 1.000463}, false, NAN, 236.0, 130.9},
};

R326_PRINT_ROW_BY_NAME(OnePassCase)

class OnePassGridScale : public ::testing::TestWithParam<OnePassCase> {};

TEST_P(OnePassGridScale, PlacesThePointsOnTheGrid)
{
    const OnePassCase& c = GetParam();
    SurveySettings settings;
    if (c.reduce) settings.gridScale = ScaleOf(c.measured);
    const KeepingSink sink = Solve(GroundShots(c.measured), GivenA(), Control(), settings);

    const StationSolution& a = sink.At("A");
    if (std::isnan(c.reportedA)) {
        EXPECT_TRUE(std::isnan(a.gridScaleFactor));
    } else {
        EXPECT_DOUBLE_EQ(a.gridScaleFactor, c.reportedA);
    }
    EXPECT_NEAR(OffsetMm(sink.PointAt("P"), "P"), c.offsetOfPMm, 0.1);
    const StationSolution& b = sink.At("B");
    ASSERT_EQ(b.misclosures.size(), 1u);
    EXPECT_NEAR(b.misclosures[0].linear * 1000.0, c.missAtCMm, 0.1);
    // The backsight A's distance agrees with the coordinates once reduced.
    ASSERT_EQ(b.backsights.size(), 1u);
    if (c.reduce) {
        EXPECT_NEAR(b.backsights[0].measuredDistance, b.backsights[0].distance, 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OnePassGridScale, ::testing::ValuesIn(kOnePass),
                         CaseName());

TEST(OnePassGridScale, AStationWithoutAFactorKeepsItsDistancesWithAWarning)
{
    SurveySettings settings;
    settings.gridScale = [](const PointCoordinates& mark) {
        return mark.easting < 1100.0 ? NAN : 1.0;
    };
    const KeepingSink sink = Solve(GroundShots({1.0, 1.0}), GivenA(), Control(), settings);
    const StationSolution& a = sink.At("A");
    EXPECT_TRUE(std::isnan(a.gridScaleFactor));
    ASSERT_EQ(a.warnings.size(), 1u);
    EXPECT_EQ(a.warnings[0],
              "station 'A' has no grid scale factor at its coordinates: its distances are taken as "
              "measured");
    EXPECT_NEAR(OffsetMm(sink.PointAt("P"), "P"), 0.0, 0.01);
}

TEST(OnePassGridScale, TheStationReportEndsInTheFactorAndTheSummarySaysIt)
{
    SurveySettings settings;
    settings.gridScale = ConstantGridScale(1.000463);
    const KeepingSink reduced =
        Solve(GroundShots({1.000463, 1.000463}), GivenA(), Control(), settings);
    const KeepingSink measured = Solve(GroundShots({1.0, 1.0}), GivenA(), Control());
    const std::string row = StationReportRow(reduced.At("A"), nullptr, true);
    EXPECT_EQ(row.substr(row.rfind(',')), ",1.00046300\n");
    const std::string unreduced = StationReportRow(measured.At("A"), nullptr, true);
    EXPECT_EQ(unreduced.substr(unreduced.rfind(',')), ",\n");
    EXPECT_EQ(StationSummary(reduced.At("A")).back(),
              "  distances reduced to the grid by 1.00046300 (+463.0 ppm)");
}

// A free station on P, fitted to control points R, A and C from its ground
// distances: on the grid once its distances are reduced by the factor where
// the first fit placed it.
struct FreeStationCase {
    const char* name;
    bool reduce;
    double offsetMm;  // P from its truth, mm (within 0.1)
};

const FreeStationCase kFreeStation[] = {
    {"reduced_at_its_fitted_place", true, 0.0},
    // Not reduced: the three distances 463 ppm short (0.25, 0.13 and
    // 0.15 m), the directions exact.
    {"not_reduced", false, 199.3},
};

R326_PRINT_ROW_BY_NAME(FreeStationCase)

class FreeStationGridScale : public ::testing::TestWithParam<FreeStationCase> {};

TEST_P(FreeStationGridScale, FitsOnTheGrid)
{
    const FreeStationCase& c = GetParam();
    constexpr double kFactor = 1.000463;
    std::vector<Shot> shots;
    const TruePoint& from = Truth("P");
    for (const char* name : {"R", "A", "C"}) {
        const TruePoint& to = Truth(name);
        const double de = to.easting - from.easting, dn = to.northing - from.northing;
        double bearing = std::atan2(de, dn) / kRadPerGon;
        if (bearing < 0.0) bearing += 400.0;
        shots.push_back({"P", name, bearing, std::hypot(de, dn) / kFactor, to.height - from.height});
    }
    ControlTable control = Control();
    control["A"] = {1000.0, 2000.0, 500.0};
    SurveySettings settings;
    if (c.reduce) settings.gridScale = ConstantGridScale(kFactor);
    const KeepingSink sink = Solve(shots, {}, control, settings);
    const StationSolution& p = sink.At("P");
    ASSERT_EQ(p.source, StationSource::Free);
    EXPECT_NEAR(OffsetMm(p.mark, "P"), c.offsetMm, 0.1);
    if (c.reduce) {
        EXPECT_DOUBLE_EQ(p.gridScaleFactor, kFactor);
    } else {
        EXPECT_TRUE(std::isnan(p.gridScaleFactor));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeStationGridScale, ::testing::ValuesIn(kFreeStation),
                         CaseName());

// The same job adjusted: slope distances and zenith angles from the ground
// distances and the height differences.
ObservationSet GroundObservations(const StationFactors& factors)
{
    ObservationSet set;
    long line = 1;
    for (const Shot& shot : GroundShots(factors)) {
        PointBlock block;
        block.line = line++;
        block.station = shot.station;
        block.point = shot.point;
        block.horizAngle = shot.horizAngle;
        block.zenithAngle = std::atan2(shot.horizDist, shot.vertDist) / kRadPerGon;
        block.slopeDist = std::hypot(shot.horizDist, shot.vertDist);
        set.Add(block);
    }
    return set;
}

struct AdjustedCase {
    const char* name;
    StationFactors measured;
    bool reduce;
    double offsetOfBMm;  // the adjusted B from its truth, mm
};

const AdjustedCase kAdjusted[] = {
    {"utm_far_from_the_meridian", {1.000463, 1.000463}, true, 0.0},
    {"a_factor_per_station", {1.0004, 1.0006}, true, 0.0},
    {"not_reduced", {1.000463, 1.000463}, false, 101.0},
};

R326_PRINT_ROW_BY_NAME(AdjustedCase)

class AdjustedGridScale : public ::testing::TestWithParam<AdjustedCase> {};

TEST_P(AdjustedGridScale, AdjustsOnTheGrid)
{
    const AdjustedCase& c = GetParam();
    AdjustmentSettings settings;
    if (c.reduce) settings.gridScale = ScaleOf(c.measured);
    const ObservationSet set = GroundObservations(c.measured);
    const AdjustmentResult result = AdjustNetwork(set, GivenA(), Control(), settings);
    ASSERT_TRUE(result.Solved());
    for (const AdjustedPoint& point : result.points) {
        if (point.name != "B" && point.name != "P") continue;
        const double offsetMm =
            OffsetMm({true, point.easting, point.northing, point.height}, point.name);
        if (point.name == "B") {
            EXPECT_NEAR(offsetMm, c.offsetOfBMm, 0.1);
        }
        if (c.reduce) {
            EXPECT_NEAR(offsetMm, 0.0, 0.1) << point.name;
            EXPECT_NEAR(point.height, Truth(point.name).height, 1e-4) << point.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdjustedGridScale, ::testing::ValuesIn(kAdjusted),
                         CaseName());

// A free station on P by directions alone: it observes R, A and C without
// distances and B with one. The factor, as a projection's, needs the
// station's height, which only its zenith angles give: B lands on the grid,
// not 141 mm short as with its distance unreduced.
TEST(AdjustedGridScale, AFreeStationByDirectionsAloneHasItsFactor)
{
    constexpr double kFactor = 1.000463;
    const TruePoint& from = Truth("P");
    ObservationSet set;
    long line = 1;
    for (const char* name : {"R", "A", "C", "B"}) {
        const TruePoint& to = Truth(name);
        const double de = to.easting - from.easting, dn = to.northing - from.northing;
        const double ground = std::hypot(de, dn) / kFactor, rise = to.height - from.height;
        PointBlock block;
        block.line = line++;
        block.station = "P";
        block.point = name;
        block.horizAngle = std::fmod(std::atan2(de, dn) / kRadPerGon + 400.0, 400.0);
        block.zenithAngle = std::atan2(ground, rise) / kRadPerGon;
        block.slopeDist = std::string(name) == "B" ? std::hypot(ground, rise) : 0.0;
        set.Add(block);
    }
    AdjustmentSettings settings;
    settings.gridScale = [](const PointCoordinates& mark) {
        return std::isfinite(mark.height) ? kFactor : NAN;
    };
    const AdjustmentResult result = AdjustNetwork(set, GivenA(), Control(), settings);
    ASSERT_TRUE(result.Solved());
    for (const AdjustedPoint& point : result.points) {
        if (point.name != "B") continue;
        EXPECT_NEAR(OffsetMm({true, point.easting, point.northing, point.height}, "B"), 0.0, 0.1);
    }
}

}  // namespace
}  // namespace r326
