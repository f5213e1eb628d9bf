// The free-station fit on stations generated from a known truth: the
// station recovered from 2, 3 and 4 known points, with and without
// distances, a blundered point left out, and too few points refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "survey/free_station.h"
#include "survey/station_report.h"
#include "tests/survey/survey_support.h"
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
        } else {
            // The height difference from the zenith angle over the fitted
            // distance, the target 0.3 m below the instrument's axis.
            target.zenith = std::atan2(sight.distance, sight.rise + 0.3) * 200.0 / kPi;
            target.heights = -0.3;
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
     {{30.0, 50.0, 1.5, false}, {160.0, 40.0, -2.0, false}, {280.0, 70.0, 0.0, false}}, true, {}, 0},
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
    EXPECT_NEAR(fit.height, c.height, kTolerance);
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

TEST(FreeStationFit, HeightByDirectionsOverTheGroundDistance)
{
    // Four known points 20 m above the station by directions alone, on a
    // grid 555 ppm longer than the ground the zeniths were read over: the
    // station's height is found, not 11 mm low as over the grid distance.
    constexpr double kGridFactor = 1.000555;
    FitCase c{"Grid", 2000.0, 3000.0, 480.0, 123.456,
              {{0.0, 50.0, 20.0, false}, {110.0, 40.0, 20.0, false}, {205.0, 90.0, 20.0, false},
               {300.0, 60.0, 20.0, false}}, true, {}, 1};
    std::vector<FreeStationTarget> targets = Targets(c);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i].zenith = std::atan2(c.sights[i].distance / kGridFactor, c.sights[i].rise + 0.3) *
                            200.0 / kPi;
        targets[i].gridScale = kGridFactor;
    }
    const FreeStationFit fit = FitFreeStation(targets, FreeStationPrecisions(), kToleranceMm);
    ASSERT_TRUE(fit.solved) << fit.reason;
    EXPECT_NEAR(fit.height, c.height, kTolerance);
}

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

TEST(FreeStationFit, ReportsTheScaleOfTheDistances)
{
    // Every distance measured 50 ppm long, as an uncalibrated instrument
    // would: the known points are 50 ppm closer than measured.
    FitCase c = kFitCases[2];
    for (Sight& sight : c.sights) sight.distanceError = sight.distance * 50e-6;
    const FreeStationFit fit = FitFreeStation(Targets(c), FreeStationPrecisions(), kToleranceMm);
    ASSERT_TRUE(fit.solved);
    EXPECT_NEAR(fit.scalePpm, -50.0, 0.01);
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

namespace r326 {

namespace {

// A free station in the survey: F at 5000, 8000, 50 with orientation 37.5
// gon sees some of four control points and a detail point P; the line of
// each record is 10 times its place in the download.
struct SurveyCase {
    const char* name;
    int knownPoints;             // K1.. observed, 0 to 4
    double controlErrorEasting;  // m added to K2's control easting
    const char* source;          // of F in the station report
    std::size_t checks;
    const char* text;            // part of F's first check or warning
    bool directionsOnly = false; // the known points sighted without distances (slope 0)
};
R326_PRINT_ROW_BY_NAME(SurveyCase)

constexpr double kStationEasting = 5000.0, kStationNorthing = 8000.0, kStationHeight = 50.0;
constexpr double kOrientationGon = 37.5;
constexpr double kInstrumentHeight = 1.6;
struct Polar {
    const char* name;
    double bearingGon, distance, rise;
};
const Polar kPoints[] = {
    {"K1", 20.0, 80.0, 1.2}, {"K2", 140.0, 120.0, -0.8}, {"K3", 230.0, 60.0, 0.4},
    {"K4", 330.0, 95.0, 2.1}, {"P", 300.0, 40.0, -0.5},
};

const SurveyCase kSurveyCases[] = {
    {"TwoKnownPoints", 2, 0.0, "free", 0, ""},
    {"ThreeKnownPoints", 3, 0.0, "free", 0, ""},
    {"FourKnownPoints", 4, 0.0, "free", 0, ""},
    {"BlunderedControlPointLeftOut", 4, 0.05, "free", 1,
     "known point 'K2' of free station 'F' misses by 50.0 mm"},
    {"ThreeKnownPointsByDirections", 3, 0.0, "free", 0, "", true},
    {"TwoKnownPointsByDirections", 2, 0.0, "", 0,
     "a free station needs two known points with distances or three in all, and it observes 2 "
     "known points, none with a distance", true},
    {"OneKnownPoint", 1, 0.0, "", 0,
     "not a free station either: a free station needs two known points with distances or three "
     "in all, and it observes 1 known point, with a distance; its 2 points are left without "
     "coordinates"},
};

class FreeStationSurveyTest : public testing::TestWithParam<SurveyCase> {};

TEST_P(FreeStationSurveyTest, PlacesTheStationAndItsPoints)
{
    const SurveyCase& c = GetParam();
    ControlTable control;
    std::vector<ImpPolData> records;
    for (int k = 0; k < 5; ++k) {
        const Polar& point = kPoints[k];
        const double t = point.bearingGon * kPi / 200.0;
        const ControlPoint truth{kStationEasting + point.distance * std::sin(t),
                                 kStationNorthing + point.distance * std::cos(t),
                                 kStationHeight + point.rise};
        const bool known = k < 4;
        if (known) control[point.name] = truth;
        if (k == 1) control[point.name].easting += c.controlErrorEasting;
        if (known && k >= c.knownPoints) continue;
        ImpPolData record =
            Record({"F", point.name, std::fmod(point.bearingGon - kOrientationGon + 400.0, 400.0),
                    point.distance, point.rise, kInstrumentHeight, kInstrumentHeight});
        if (known && c.directionsOnly) {
            record.SlopeDist = record.HorizDist = record.VertDist = 0.0;
            record.ZenithAngle = std::atan2(point.distance, point.rise) * 200.0 / kPi;
        }
        records.push_back(record);
    }
    KeepingSink sink;
    TraverseSolver solver({}, control, SurveySettings(), sink);
    for (std::size_t i = 0; i < records.size(); ++i) solver.Add(records[i], 10 * (i + 1));
    solver.Finish();

    const StationSolution& f = sink.At("F");
    EXPECT_STREQ(StationSourceName(f.source), c.source);
    ASSERT_EQ(f.checks.size(), c.checks);
    if (c.checks > 0) {
        EXPECT_NE(f.checks[0].text.find(c.text), std::string::npos) << f.checks[0].text;
        EXPECT_NE(f.checks[0].text.find("left out, and the fit repeated on 3 known points"),
                  std::string::npos);
        EXPECT_EQ(f.checks[0].line, 20u);
        EXPECT_EQ(f.checks[0].kind, CheckKind::BacksightDistance);
    }
    if (!f.Solved()) {
        ASSERT_EQ(f.warnings.size(), 1u);
        EXPECT_NE(f.warnings[0].find(c.text), std::string::npos) << f.warnings[0];
        EXPECT_FALSE(sink.PointAt("P").known);
        return;
    }
    EXPECT_NEAR(f.mark.easting, kStationEasting, kTolerance);
    EXPECT_NEAR(f.mark.northing, kStationNorthing, kTolerance);
    EXPECT_NEAR(f.mark.height, kStationHeight, kTolerance);
    EXPECT_NEAR(f.orientation, kOrientationGon, kOrientationToleranceGon);
    EXPECT_EQ(f.backsights.size(), static_cast<std::size_t>(c.knownPoints));
    const PointCoordinates p = sink.PointAt("P");
    const double t = kPoints[4].bearingGon * kPi / 200.0;
    EXPECT_NEAR(p.easting, kStationEasting + 40.0 * std::sin(t), kTolerance);
    EXPECT_NEAR(p.northing, kStationNorthing + 40.0 * std::cos(t), kTolerance);
    EXPECT_NEAR(p.height, kStationHeight - 0.5, kTolerance);
    EXPECT_NE(StationReportRow(f).find(",free,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Generated, FreeStationSurveyTest, testing::ValuesIn(kSurveyCases),
                         CaseName());

TEST(FreeStationSurvey, RecordsWaitOnlyWhereThereAreKnownPoints)
{
    // Without known points a station placed nowhere cannot be fitted: its
    // records go on at once, as they always did.
    const struct {
        ControlTable control;
        std::size_t callsAfterOneRecord;
    } rows[] = {{{}, 1}, {{{"K1", {0.0, 100.0, 0.0}}}, 0}};
    for (const auto& row : rows) {
        KeepingSink sink;
        TraverseSolver solver({}, row.control, SurveySettings(), sink);
        solver.Add(Record({"F", "P", 0.0, 10.0}), 1);
        EXPECT_EQ(sink.calls.size(), row.callsAfterOneRecord) << row.control.size();
        solver.Finish();
        EXPECT_EQ(sink.calls, (std::vector<std::string>{"P P", "S F"}));
    }
}

TEST(FreeStationSurvey, SummarySaysWhatTheFitIsWorth)
{
    ControlTable control{{"K1", {5000.0, 8100.0, 51.0}}, {"K2", {5100.0, 8000.0, 49.0}},
                         {"K3", {4900.0, 8000.0, 50.5}}};
    KeepingSink sink;
    TraverseSolver solver({}, control, SurveySettings(), sink);
    // From 5000, 8000, 50, orientation 0; K3 4 mm long.
    solver.Add(Record({"F", "K1", 0.0, 100.0, 1.0}), 1);
    solver.Add(Record({"F", "K2", 100.0, 100.0, -1.0}), 2);
    solver.Add(Record({"F", "K3", 300.0, 100.004, 0.5}), 3);
    solver.Finish();
    const std::vector<std::string> summary = StationSummary(sink.At("F"));
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0], "F (free): orientation 399.99978 gon ± 0.86 mgon, position ± 1.8 mm E, "
                          "± 1.4 mm N from a free-station fit on 3 known points (scale -15.0 ppm), "
                          "residuals up to 3.0 mm");
    EXPECT_EQ(FreeStationFitSummary(sink.At("F")),
              "free-station fit on 3 known points: position ± 1.8 mm E, ± 1.4 mm N, orientation "
              "± 0.86 mgon, scale -15.0 ppm");
}

}  // namespace

}  // namespace r326
