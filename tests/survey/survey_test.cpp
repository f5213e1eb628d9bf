// The station solver on records built by hand: orientation from
// backsights, traverse, misclosure, unsolved stations and the reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/survey_geometry.h"
#include "survey/station_report.h"
#include "tests/case_name.h"
#include "tests/survey/survey_support.h"

namespace r326 {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The circular mean of the backsights --------------------------------

struct MeanCase {
    const char* name;
    std::vector<double> orientations;  // Oi of each backsight, gon
    double mean;                       // worked out by hand, gon
    double deviation;                  // sample deviation, gon; NaN for one backsight
};
R326_PRINT_ROW_BY_NAME(MeanCase)

const MeanCase kMeanCases[] = {
    {"One", {123.4567}, 123.4567, kUnknown},
    {"Two", {10.0, 10.002}, 10.001, 0.0014142135623731},
    {"AcrossZero", {399.9, 0.1}, 0.0, 0.1414213562373095},
    {"AcrossZeroFromBelow", {0.1, 399.9}, 0.0, 0.1414213562373095},
    {"ThreeAcrossZero", {399.99, 0.01, 0.03}, 0.01, 0.02},
    {"NearHalfCircle", {199.9, 200.1}, 200.0, 0.1414213562373095},
};

class CircularMeanTest : public testing::TestWithParam<MeanCase> {};

TEST_P(CircularMeanTest, OrientationIsTheMeanOnTheCircle)
{
    // Station A at the origin; control point Pk at 100 m on bearing 60 + 50k.
    const MeanCase& c = GetParam();
    ControlTable control = {{"A", {0, 0, 0}}};
    std::vector<Shot> shots;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < c.orientations.size(); ++k) names.push_back("P" + std::to_string(k));
    for (std::size_t k = 0; k < c.orientations.size(); ++k) {
        const double bearing = 60.0 + 50.0 * static_cast<double>(k);
        control[names[k]] = {100 * std::sin(bearing * kPi / 200), 100 * std::cos(bearing * kPi / 200), 0};
        shots.push_back({"A", names[k].c_str(), OrientationOnCircle(bearing - c.orientations[k]), 100});
    }
    const KeepingSink sink = Solve(shots, {}, control);
    const StationSolution& a = sink.At("A");
    ASSERT_TRUE(a.Solved());
    EXPECT_EQ(a.source, StationSource::Control);
    EXPECT_EQ(a.backsights.size(), c.orientations.size());
    EXPECT_GE(a.orientation, 0.0);
    EXPECT_LT(a.orientation, 400.0);
    EXPECT_NEAR(GonDiffSigned(a.orientation, c.mean), 0.0, 1e-9);
    if (std::isnan(c.deviation))
        EXPECT_TRUE(std::isnan(a.orientationSd));
    else
        EXPECT_NEAR(a.orientationSd, c.deviation, 1e-9);
    // Every point lies where the control says.
    for (std::size_t k = 0; k < names.size(); ++k) {
        const double residual = GonDiffSigned(c.orientations[k], c.mean);
        EXPECT_NEAR(a.backsights[k].residualGon, residual, 1e-9);
        EXPECT_NEAR(a.backsights[k].residualMm, residual * kPi / 200 * 100 * 1000, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Backsights, CircularMeanTest, testing::ValuesIn(kMeanCases), CaseName());

TEST(Backsights, APointObservedTwiceCountsTwice)
{
    // Control B due east of A at 100 m: bearing 100. Two readings 0.001 gon
    // apart give orientations 50 and 49.999.
    const ControlTable control = {{"A", {0, 0, 0}}, {"B", {100, 0, 0}}};
    const KeepingSink sink =
        Solve({{"A", "B", 50.0, 100}, {"A", "P", 0.0, 10}, {"A", "B", 50.001, 100}}, {}, control);
    const StationSolution& a = sink.At("A");
    ASSERT_EQ(a.backsights.size(), 2u);
    EXPECT_NEAR(a.orientation, 49.9995, 1e-9);
    EXPECT_NEAR(a.orientationSd, 0.000707106781, 1e-9);
    EXPECT_NEAR(a.backsights[0].residualGon, 0.0005, 1e-9);
    EXPECT_NEAR(a.backsights[1].residualGon, -0.0005, 1e-9);
    // 0.0005 gon at 100 m: 0.785 mm across the line of sight.
    EXPECT_NEAR(a.maxResidualMm, 0.7853981634, 1e-6);
    EXPECT_NEAR(sink.PointAt("P").northing, 10 * std::cos(49.9995 * kPi / 200), 1e-9);
}

TEST(Backsights, AGivenOrientationIsCheckedNotChanged)
{
    // Orientation given as 50.002; the backsight says 50: residual -0.002 gon.
    StationTable stations;
    ASSERT_TRUE(AddStationText("A=0,0,0,50.002", stations));
    const ControlTable control = {{"B", {100, 0, 0}}};
    const KeepingSink sink = Solve({{"A", "P", 0.0, 10}, {"A", "B", 50.0, 100}}, stations, control);
    const StationSolution& a = sink.At("A");
    EXPECT_TRUE(a.orientationGiven);
    EXPECT_EQ(a.orientation, 50.002);
    ASSERT_EQ(a.backsights.size(), 1u);
    EXPECT_NEAR(a.backsights[0].residualGon, -0.002, 1e-9);
    EXPECT_NEAR(a.maxResidualMm, 0.002 * kPi / 200 * 100 * 1000, 1e-6);
    EXPECT_TRUE(std::isnan(a.orientationSd));
    // Records of a station with a given orientation go on at once.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"P P", "P B", "S A"}));
}

TEST(Orientation, IsBroughtOntoTheCircleExactly)
{
    // 1e20 gon is a whole number of circles: orientation 0, so a point at
    // horizontal angle 100 lies due east.
    StationTable stations;
    ASSERT_TRUE(AddStationText("A=0,0,0,1e20", stations));
    EXPECT_EQ(stations.at("A").orientation, 0.0);
    const KeepingSink sink = Solve({{"A", "P", 100.0, 10}}, stations, {});
    EXPECT_NEAR(sink.PointAt("P").easting, 10.0, 1e-12);
    EXPECT_NEAR(sink.PointAt("P").northing, 0.0, 1e-12);
    // LocatePoint folds an orientation it is handed the same way.
    StationCoordinates far;
    far.orientation = -1e20;
    EXPECT_NEAR(LocatePoint(Record({"A", "P", 100.0, 10}), far, false).easting, 10.0, 1e-12);
}

TEST(PointCoordinates, AnOutputPlacesAKnownPointWithFiniteCoordinates)
{
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        PointCoordinates point;
        bool placed;
    } rows[] = {
        {{true, 1.0, 2.0, 3.0}, true},  {{false, 1.0, 2.0, 3.0}, false},
        {{true, kNan, 2.0, 3.0}, false}, {{true, 1.0, -kInf, 3.0}, false},
        {{true, 1.0, 2.0, kNan}, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HasFiniteCoordinates(row.point), row.placed)
            << row.point.known << " " << row.point.easting << " " << row.point.northing << " "
            << row.point.height;
}

// ---- Stations that cannot be solved, and the traverse -------------------

struct UnsolvedCase {
    const char* name;
    StationTable stations;
    ControlTable control;
    std::vector<Shot> shots;
    const char* station;     // the station looked at
    bool solved;
    const char* warning;     // part of its one warning; "" for none
};
R326_PRINT_ROW_BY_NAME(UnsolvedCase)

const UnsolvedCase kUnsolvedCases[] = {
    {"ControlStationWithoutBacksight", {}, {{"A", {0, 0, 0}}}, {{"A", "P", 10, 10}}, "A", false,
     "station 'A' cannot be oriented: it observes no control point or station"},
    {"GivenStationWithoutBacksightKeepsOrientationZero", {{"A", {0, 0, 0, 0, false}}}, {},
     {{"A", "P", 10, 10}}, "A", true, "its horizontal angles are taken as bearings (orientation 0)"},
    {"NoCoordinates", {}, {}, {{"X", "P", 10, 10}, {"X", "Q", 10, 10}}, "X", false,
     "station 'X' has no coordinates: it is neither given nor a control point, and no earlier "
     "station observed a point of its name; its 2 points are left without coordinates"},
    // T20 is T2 mistyped: T20 has no coordinates, so T3, which it observed,
    // has none either, and says why.
    {"StationObservedOnlyByAnUnsolvedOne",
     {{"A", {0, 0, 0, 0, true}}}, {},
     {{"A", "T2", 0, 50}, {"T20", "A", 200, 50}, {"T20", "T3", 0, 50}, {"T3", "T20", 200, 50}},
     "T3", false,
     "station 'T3' has no coordinates: it is neither given nor a control point, and station 'T20', "
     "which observed a point of its name, was not solved itself; its 1 point is left without "
     "coordinates"},
    {"TraverseStationThatDoesNotLookBack",
     {{"A", {0, 0, 0, 0, true}}}, {},
     {{"A", "T", 0, 50}, {"T", "P", 10, 10}}, "T", false,
     "station 'T' cannot be oriented: it observes neither 'A', which observed it, nor any control "
     "point or station with coordinates; its 1 point is left without coordinates"},
    {"TraverseStationOrientedOnAControlPoint",
     {{"A", {0, 0, 0, 0, true}}}, {{"C", {0, 100, 0}}},
     {{"A", "T", 0, 50}, {"T", "C", 0, 50}}, "T", true, ""},
    {"GivenOrientationNeedsNoBacksight", {{"A", {0, 0, 0, 10, true}}}, {}, {{"A", "P", 10, 10}}, "A",
     true, ""},
};

class UnsolvedStationTest : public testing::TestWithParam<UnsolvedCase> {};

TEST_P(UnsolvedStationTest, OneWarningSaysWhy)
{
    const UnsolvedCase& c = GetParam();
    const KeepingSink sink = Solve(c.shots, c.stations, c.control);
    const StationSolution& station = sink.At(c.station);
    EXPECT_EQ(station.Solved(), c.solved);
    if (*c.warning == '\0') {
        EXPECT_TRUE(station.warnings.empty()) << station.warnings.front();
    } else {
        ASSERT_EQ(station.warnings.size(), 1u);
        EXPECT_NE(station.warnings[0].find(c.warning), std::string::npos) << station.warnings[0];
    }
    for (std::size_t i = 0; i < sink.points.size(); ++i)
        if (c.shots[i].station == std::string(c.station)) {
            EXPECT_EQ(sink.points[i].known, c.solved) << sink.names[i];
        }
}

INSTANTIATE_TEST_SUITE_P(Stations, UnsolvedStationTest, testing::ValuesIn(kUnsolvedCases),
                         CaseName());

TEST(Traverse, AStationTakesTheCoordinatesAnEarlierStationObserved)
{
    // A (control) oriented on B; it observes T 50 m due south, 0.5 m up.
    // T looks back at A (bearing 0) with horizontal angle 300: orientation
    // 100; its sight back goes 0.5 m down, as the foresight went up.
    const ControlTable control = {{"A", {1000, 2000, 100}}, {"B", {1100, 2000, 101}}};
    const KeepingSink sink = Solve({{"A", "B", 50, 100, 0, 1.5, 1.5},
                                    {"A", "T", 150, 50, 0.5, 1.5, 1.5},
                                    {"T", "A", 300, 50, -0.5},
                                    {"T", "Q", 0, 20}},
                                   {}, control);
    const StationSolution& t = sink.At("T");
    EXPECT_EQ(t.source, StationSource::Traverse);
    EXPECT_NEAR(t.mark.easting, 1000, 1e-9);
    EXPECT_NEAR(t.mark.northing, 1950, 1e-9);
    EXPECT_NEAR(t.mark.height, 100.5, 1e-9);
    EXPECT_NEAR(t.orientation, 100, 1e-9);
    // Q at horizontal angle 0 is on bearing 100: due east of T.
    EXPECT_NEAR(sink.PointAt("Q").easting, 1020, 1e-9);
    EXPECT_NEAR(sink.PointAt("Q").northing, 1950, 1e-9);
    // Records of a station oriented by its backsights come at its end, in order.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"P B", "P T", "S A", "P A", "P Q", "S T"}));
}

TEST(Traverse, ARepeatBeyondTheToleranceDoesNotMoveTheStationSetUpOnIt)
{
    // A places T 50 m due south of it; C, 200 m south of A, observes a
    // point under the same name 70 m away from T. The repeat warns and is
    // left out of the mean: T is set up where A put it, not 35 m off.
    const ControlTable control = {
        {"A", {1000, 2000, 100}}, {"B", {1100, 2000, 100}}, {"C", {1000, 1800, 100}}};
    const KeepingSink sink = Solve({{"A", "B", 50, 100},
                                    {"A", "T", 150, 50},
                                    {"C", "A", 0, 200},
                                    {"C", "T", 0, 80},
                                    {"T", "A", 300, 50}},
                                   {}, control);
    const StationSolution& t = sink.At("T");
    EXPECT_NEAR(t.mark.easting, 1000, 1e-9);
    EXPECT_NEAR(t.mark.northing, 1950, 1e-9);
    const StationSolution& c = sink.At("C");
    ASSERT_EQ(c.checks.size(), 1u);
    EXPECT_EQ(c.checks[0].text,
              "point 'T' determined again from station 'C': 70000 mm in position, +0 mm in height "
              "from the mean of 1 determination, tolerance 10 mm; left out of the mean");
}

TEST(Traverse, MisclosureAtAControlPointIsReportedNotApplied)
{
    // A (control) oriented on B (bearing 100, horizontal angle 0: O = 100).
    // A observes T 100 m due north; T, looking back at A (bearing 200,
    // horizontal angle 0: O = 200), observes C 100 m further north. C's
    // control coordinates lie 0.03 m east, 0.04 m south and 0.01 m up of
    // where the traverse puts it.
    const ControlTable control = {
        {"A", {0, 0, 0}}, {"B", {100, 0, 0}}, {"C", {0.03, 199.96, 0.01}}};
    const KeepingSink sink =
        Solve({{"A", "B", 0, 100}, {"A", "T", 300, 100}, {"T", "A", 0, 100}, {"T", "C", 200, 100}},
              {}, control);
    const StationSolution& t = sink.At("T");
    ASSERT_EQ(t.misclosures.size(), 1u);
    const Misclosure& m = t.misclosures[0];
    EXPECT_EQ(m.name, "C");
    EXPECT_NEAR(m.deltaEasting, -0.03, 1e-9);
    EXPECT_NEAR(m.deltaNorthing, 0.04, 1e-9);
    EXPECT_NEAR(m.deltaHeight, -0.01, 1e-9);
    EXPECT_NEAR(m.linear, 0.05, 1e-9);
    EXPECT_NEAR(m.traverseLength, 200, 1e-9);
    EXPECT_NEAR(m.ratio, 4000, 1e-4);
    // The point keeps its traverse coordinates.
    EXPECT_NEAR(sink.PointAt("C").northing, 200, 1e-9);
    // The control point was a foresight, not a backsight of T.
    ASSERT_EQ(t.backsights.size(), 1u);
    EXPECT_EQ(t.backsights[0].name, "A");
    // 50 mm is beyond 1:10000 of 200 m: a warning on the foresight's block.
    EXPECT_NEAR(m.limit, 0.02, 1e-12);
    ASSERT_EQ(t.checks.size(), 1u);
    EXPECT_EQ(t.checks[0].kind, CheckKind::Misclosure);
    EXPECT_EQ(t.checks[0].text, "misclosure at 'C' from station 'T': 0.050 m over 200.000 m "
                                "(1:4000), beyond the limit of 0.020 m (1:10000, at least 0.005 m)");
    const std::vector<std::string> summary = StationSummary(t);
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[2], "  misclosure at C: dE -0.030 m, dN +0.040 m, dH -0.010 m; linear 0.050 m "
                          "over 200.000 m, 1:4000, beyond the limit of 0.020 m");
}

TEST(Traverse, AStationObservedLongAgoIsForgottenAndSaysSo)
{
    // A observes T first, then more points than the solver remembers.
    SurveySettings settings;
    settings.rememberedPoints = 4;
    std::vector<Shot> shots = {{"A", "T", 0, 50}};
    const char* others[] = {"P1", "P2", "P3", "P4", "P5"};
    for (const char* other : others) shots.push_back({"A", other, 100, 10});
    shots.push_back({"T", "A", 200, 50});
    const StationTable stations = {{"A", {0, 0, 0, 0, true}}};
    const KeepingSink forgetful = Solve(shots, stations, {}, settings);
    ASSERT_EQ(forgetful.At("T").warnings.size(), 1u);
    EXPECT_NE(forgetful.At("T").warnings[0].find("among the last 4 remembered"), std::string::npos);
    EXPECT_TRUE(Solve(shots, stations, {}).At("T").Solved());
}

TEST(Traverse, GivenStationsTakeNoRoomAmongTheEarlierStations)
{
    // T, placed by G1's foresight, is set up again after two given
    // stations have each observed a new point: with room for two names,
    // the observed points have forgotten T, the earlier stations have not.
    SurveySettings settings;
    settings.rememberedPoints = 2;
    const StationTable stations = {{"G1", {0, 0, 0, 0, true}},
                                   {"G2", {500, 0, 0, 0, true}},
                                   {"G3", {900, 0, 0, 0, true}}};
    const KeepingSink sink = Solve({{"G1", "T", 0, 50}, {"T", "G1", 200, 50}, {"G2", "P1", 0, 10},
                                    {"G3", "P2", 0, 10}, {"T", "G1", 200, 50}},
                                   stations, {}, settings);
    ASSERT_EQ(sink.stations.size(), 5u);
    const StationSolution& again = sink.stations[4];
    EXPECT_EQ(again.name, "T");
    ASSERT_TRUE(again.Solved());
    EXPECT_EQ(again.source, StationSource::Traverse);
    EXPECT_NEAR(again.mark.easting, 0.0, 1e-9);
    EXPECT_NEAR(again.mark.northing, 50.0, 1e-9);
    EXPECT_TRUE(again.warnings.empty());
}

TEST(Traverse, MemoryOfObservedPointsStaysBounded)
{
    KeepingSink sink;
    SurveySettings settings;
    settings.rememberedPoints = 1000;
    TraverseSolver solver({{"A", {0, 0, 0, 0, true}}}, {}, settings, sink);
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "P" + std::to_string(i);
        solver.Add(Record({"A", name.c_str(), 100, 10}));
    }
    solver.Finish();
    EXPECT_EQ(solver.RememberedPoints(), 1000u);
    EXPECT_EQ(sink.points.size(), 20000u);
}

TEST(Stations, ANewStationBlockEndsTheStationEvenUnderTheSameName)
{
    // Two set-ups on A with different instrument heights are two stations.
    const StationTable stations = {{"A", {0, 0, 0, 0, true}}};
    const KeepingSink sink = Solve({{"A", "P", 0, 10, 0, 1.5}, {"A", "Q", 0, 10, 0, 1.5},
                                    {"A", "R", 0, 10, 0, 1.6}},
                                   stations, {});
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"P P", "P Q", "S A", "P R", "S A"}));
    EXPECT_EQ(sink.stations[0].points, 2u);
    EXPECT_EQ(sink.stations[1].points, 1u);
}

// The second record's station name and code as 16 and 4 bytes, zeros
// included: a station lasts while both agree up to their first zero,
// whatever lies behind it.
struct StationFieldsCase {
    const char* name;
    char staName[16];
    char staCode[4];
    std::size_t stations;
};
R326_PRINT_ROW_BY_NAME(StationFieldsCase)

const StationFieldsCase kStationFieldsCases[] = {
    {"TheSame", "ST01", "TP", 1},
    {"BytesBehindTheNameDiffer", {'S', 'T', '0', '1', '\0', 'X'}, "TP", 1},
    {"BytesBehindTheCodeDiffer", "ST01", {'T', 'P', '\0', 'Q'}, 1},
    {"ALongerName", "ST012", "TP", 2},
    {"AShorterName", "ST0", "TP", 2},
    {"AnotherCode", "ST01", "TQ", 2},
    {"NoCode", "ST01", "", 2},
    {"AllSixteenBytesOfTheName",
     {'S', 'T', '0', '1', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'}, "TP", 2},
};

class StationFieldsTest : public testing::TestWithParam<StationFieldsCase> {};

TEST_P(StationFieldsTest, AStationLastsWhileItsNameAndCodeAgreeToTheirZero)
{
    const StationFieldsCase& c = GetParam();
    ImpPolData first = Record({"ST01", "P1", 0, 10});
    std::snprintf(first.StaCode, sizeof first.StaCode, "%s", "TP");
    ImpPolData second = Record({"ST01", "P2", 100, 10});
    std::memcpy(second.StaName, c.staName, sizeof second.StaName);
    std::memcpy(second.StaCode, c.staCode, sizeof second.StaCode);
    KeepingSink sink;
    TraverseSolver solver({}, {}, SurveySettings(), sink);
    solver.Add(first);
    solver.Add(second);
    solver.Finish();
    EXPECT_EQ(sink.stations.size(), c.stations);
}

INSTANTIATE_TEST_SUITE_P(Fields, StationFieldsTest, testing::ValuesIn(kStationFieldsCases),
                         CaseName());

TEST(LocalGrid, TheFirstStationIsTheOriginAndTheTraverseFollows)
{
    SurveySettings settings;
    settings.localGrid = true;
    const KeepingSink sink =
        Solve({{"S1", "S2", 100, 30}, {"S2", "S1", 0, 30}, {"S2", "P", 100, 10}}, {}, {}, settings);
    EXPECT_EQ(sink.At("S1").source, StationSource::Local);
    EXPECT_EQ(sink.At("S1").orientation, 0.0);
    EXPECT_EQ(sink.At("S2").source, StationSource::Traverse);
    // S2 is 30 m east of the origin, looking back west with angle 0: O = 300,
    // so angle 100 points north.
    EXPECT_NEAR(sink.At("S2").orientation, 300, 1e-9);
    EXPECT_NEAR(sink.PointAt("P").easting, 30, 1e-9);
    EXPECT_NEAR(sink.PointAt("P").northing, 10, 1e-9);
}

// ---- Misclosures worked out by hand ------------------------------------

// A (0,0) oriented 0 on R (0,100); B 100 m due east. At B, backsight A and
// a foresight to control C (200,0) read 0.01 gon too far: C lands at
// (100 + 100 cos 0.01g, -100 sin 0.01g) = (199.9999988, -0.0157080):
// 0.0157080 m over 200 m, 1:12732.
// At C, backsight R2 (200,100) orients it 0; the traverse carried bearing
// B->C 100.01, so C->B 300.01, read as 300: carried orientation 0.01 gon,
// an angular misclosure of +10 mgon.
const std::vector<Shot> kHandTraverse = {
    {"A", "R", 0, 100},      {"A", "B", 100, 100},    {"B", "A", 300, 100},
    {"B", "C", 100.01, 100}, {"C", "R2", 0, 100},     {"C", "B", 300, 100},
};
const ControlTable kHandControl = {
    {"A", {0, 0, 0}}, {"R", {0, 100, 0}}, {"C", {200, 0, 0}}, {"R2", {200, 100, 0}}};

TEST(Misclosure, LinearAndAngularAgainstAHandComputedTraverse)
{
    const KeepingSink sink = Solve(kHandTraverse, {}, kHandControl);
    const StationSolution& b = sink.At("B");
    ASSERT_EQ(b.misclosures.size(), 1u);
    const Misclosure& m = b.misclosures[0];
    EXPECT_EQ(m.name, "C");
    EXPECT_NEAR(m.deltaEasting, -0.0000012337, 1e-9);
    EXPECT_NEAR(m.deltaNorthing, -0.0157079633, 1e-9);
    EXPECT_NEAR(m.linear, 0.0157079633, 1e-9);
    EXPECT_NEAR(m.traverseLength, 200.0, 1e-12);
    EXPECT_NEAR(m.ratio, 12732.39, 0.01);
    EXPECT_NEAR(m.carriedBearing, 100.01, 1e-12);

    const StationSolution& c = sink.At("C");
    EXPECT_EQ(c.source, StationSource::Control);
    EXPECT_NEAR(c.orientation, 0.0, 1e-12);  // from R2 alone: B is only compared
    EXPECT_EQ(c.angularMisclosureOn, "B");
    EXPECT_NEAR(c.angularMisclosure, 0.01, 1e-9);
    // Three angles (at A, B and C): 3 x 1 mgon x sqrt(6) = 7.3 mgon, which
    // 10 mgon exceeds; 16 mm is within 1:10000 of 200 m.
    EXPECT_EQ(c.angles, 3);
    EXPECT_NEAR(c.angularLimit, 0.003 * std::sqrt(6.0), 1e-12);
    ASSERT_EQ(c.checks.size(), 1u);
    EXPECT_EQ(c.checks[0].text, "angular misclosure at station 'C' on 'B': +10.0 mgon over 3 "
                                "angles, beyond the limit of 7.3 mgon (3 x 1.0 mgon x sqrt(2 x 3))");
    EXPECT_TRUE(b.checks.empty());

    EXPECT_EQ(StationSummary(b)[2],
              "  misclosure at C: dE -0.000 m, dN -0.016 m, dH +0.000 m; linear 0.016 m over "
              "200.000 m, 1:12732, within the limit of 0.020 m");
    EXPECT_EQ(StationSummary(c)[1],
              "  angular misclosure on B: +10.0 mgon (orientation carried by the traverse minus "
              "the fixed one), beyond the limit of 7.3 mgon for 3 angles");
    const std::string row = StationReportRow(b);
    EXPECT_EQ(row.substr(row.find("traverse,")),
              "traverse,,0.0157,200.0000,1:12732,,0,,,0.0200,pass,1,A,0.0,,,,,,,0,no check,C,0.0000,"
              "-0.0157,0.0000,\n");
    const std::string closing = StationReportRow(c);
    EXPECT_EQ(closing.substr(closing.find(",control,")),
              ",control,10.00,,,,,1,7.35,fail,,,1,,,,,,,,,1,no check,,,,,\n");
}

struct RatioCase {
    const char* name;
    double ratio;
    const char* text;
};
R326_PRINT_ROW_BY_NAME(RatioCase)

const RatioCase kRatioCases[] = {
    {"Rounded", 12732.39, "1:12732"},
    {"RoundedUp", 4999.5, "1:5000"},
    {"BelowOneIsNeverZero", 0.1415, "1:0.14"},
    {"Exact", std::numeric_limits<double>::infinity(), "exact"},
};

class RatioTest : public testing::TestWithParam<RatioCase> {};

TEST_P(RatioTest, IsOneToNRounded)
{
    EXPECT_EQ(RatioText(GetParam().ratio), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ratios, RatioTest, testing::ValuesIn(kRatioCases), CaseName());

TEST(Faces, AFaceTwoBacksightOrientsLikeFaceOne)
{
    // B due east of A: bearing 100. Face 1 reads 50 (orientation 50); face 2
    // reads 250 with zenith 300 and a negative horizontal distance.
    const ControlTable control = {{"A", {0, 0, 0}}, {"B", {100, 0, 0}}};
    std::vector<ImpPolData> records = {Record({"A", "B", 250.0, -100}), Record({"A", "P", 0.0, 10})};
    records[0].ZenithAngle = 300.0;
    KeepingSink sink;
    TraverseSolver solver({}, control, SurveySettings(), sink);
    for (const ImpPolData& record : records) solver.Add(record);
    solver.Finish();
    EXPECT_NEAR(sink.At("A").orientation, 50.0, 1e-12);
    EXPECT_NEAR(sink.At("A").backsights[0].measuredDistance, 100.0, 1e-12);
    EXPECT_NEAR(sink.PointAt("P").easting, 10 * std::sin(50 * kPi / 200), 1e-9);
    EXPECT_TRUE(sink.At("A").checks.empty());
}

TEST(Faces, BothFacesOfABacksightAreOnePointingWithItsCollimation)
{
    // Face 1 reads 50.002, face 2 reads 249.998 (reduced 49.998): mean 50,
    // c = +2 mgon; zeniths 99.99 and 300.03 (reduced 99.97): i = +10 mgon.
    const ControlTable control = {{"A", {0, 0, 0}}, {"B", {100, 0, 0}}};
    std::vector<ImpPolData> records = {Record({"A", "B", 50.002, 100}),
                                       Record({"A", "B", 249.998, -100})};
    records[0].ZenithAngle = 99.99;
    records[1].ZenithAngle = 300.03;
    SurveySettings settings;
    settings.tolerances.faceMgon = 9.0;
    KeepingSink sink;
    TraverseSolver solver({}, control, settings, sink);
    solver.Add(records[0], 11);
    solver.Add(records[1], 18);
    solver.Finish();
    const StationSolution& a = sink.At("A");
    ASSERT_EQ(a.backsights.size(), 1u);
    EXPECT_EQ(a.backsights[0].faces, 2);
    EXPECT_NEAR(a.orientation, 50.0, 1e-9);
    EXPECT_NEAR(a.backsights[0].collimationMgon, 2.0, 1e-6);
    EXPECT_NEAR(a.backsights[0].indexMgon, 10.0, 1e-6);
    EXPECT_NEAR(a.maxFaceDifferenceMgon, 10.0, 1e-6);
    ASSERT_EQ(a.checks.size(), 1u);
    EXPECT_EQ(a.checks[0].line, 18u);
    EXPECT_EQ(a.checks[0].kind, CheckKind::FaceDifference);
    EXPECT_EQ(a.checks[0].text, "point 'B' read in both faces from station 'A': c +2.0 mgon, "
                                "i +10.0 mgon beyond the face tolerance of 9.0 mgon");
}

TEST(Faces, FacesAtTwoTargetHeightsAreTwoDeterminations)
{
    // B (backsight) and P (a side shot) each read in face 1 at target
    // height 1.5 m, zenith 99.99, and in face 2 at 2.0 m, zenith 300.3
    // (reduced 99.7): as one pointing that would be i = +145 mgon. At
    // their own heights both place P at height -1.0 and orient on 50.
    const ControlTable control = {{"A", {0, 0, 0}}, {"B", {100, 0, 0}}};
    std::vector<ImpPolData> records = {
        Record({"A", "B", 50.0, 100, 1.5, 0, 1.5}), Record({"A", "B", 250.0, -100, 2.0, 0, 2.0}),
        Record({"A", "P", 0.0, 10, 0.5, 0, 1.5}), Record({"A", "P", 200.0, -10, 1.0, 0, 2.0})};
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].ZenithAngle = i % 2 == 0 ? 99.99 : 300.3;
    KeepingSink sink;
    TraverseSolver solver({}, control, SurveySettings(), sink);
    for (const ImpPolData& record : records) solver.Add(record);
    solver.Finish();
    const StationSolution& a = sink.At("A");
    ASSERT_EQ(a.backsights.size(), 2u);
    EXPECT_EQ(a.backsights[0].faces, 1);
    EXPECT_EQ(a.backsights[1].faces, 1);
    EXPECT_TRUE(std::isnan(a.maxFaceDifferenceMgon));
    EXPECT_TRUE(a.checks.empty()) << a.checks[0].text;
    EXPECT_NEAR(sink.PointAt("P").height, -1.0, 1e-12);
}

TEST(Faces, AForesightToAFixedPointIsCheckedInBothFaces)
{
    // A oriented 0 on R; B 100 m east, oriented 0 on A, sights control C
    // 100 m further east in face 1 (100.015) and face 2 (299.985):
    // c = (100.015 - 99.985) / 2 = +15 mgon, beyond 10.
    const ControlTable control = {{"A", {0, 0, 0}}, {"R", {0, 100, 0}}, {"C", {200, 0, 0}}};
    std::vector<ImpPolData> records = {
        Record({"A", "R", 0, 100}), Record({"A", "B", 100, 100}), Record({"B", "A", 300, 100}),
        Record({"B", "C", 100.015, 100}), Record({"B", "C", 299.985, -100})};
    for (ImpPolData& record : records) record.ZenithAngle = 100.0;
    records[4].ZenithAngle = 300.0;
    KeepingSink sink;
    TraverseSolver solver({}, control, SurveySettings(), sink);
    for (const ImpPolData& record : records) solver.Add(record);
    solver.Finish();
    const StationSolution& b = sink.At("B");
    ASSERT_EQ(b.misclosures.size(), 1u);
    EXPECT_EQ(b.misclosures[0].determinations, 2);
    EXPECT_NEAR(b.maxCollimationMgon, 15.0, 1e-6);
    ASSERT_EQ(b.checks.size(), 1u);
    EXPECT_EQ(b.checks[0].text, "point 'C' read in both faces from station 'B': c +15.0 mgon, "
                                "i +0.0 mgon beyond the face tolerance of 10.0 mgon");
}

TEST(Heights, RefractionScalesTheCurvatureTerm)
{
    // 1000 m: curvature 0.0784068 m; with K = 0.13, 0.87 of it.
    SurveySettings settings;
    settings.curvature = true;
    settings.refraction = 0.13;
    const StationTable stations = {{"A", {0, 0, 0, 0, true}}};
    const KeepingSink sink = Solve({{"A", "P", 0, 1000}}, stations, {}, settings);
    EXPECT_NEAR(sink.PointAt("P").height, 0.87 * 0.07840677434530344, 1e-12);
}

// ---- The station report -------------------------------------------------

TEST(StationReport, RowsOfASmallSurvey)
{
    // A (control) oriented on B twice (orientations 50 and 49.998: mean
    // 49.999, deviation 0.002/sqrt(2), SD of the mean 0.001 gon = 1 mgon,
    // residuals 0.001 gon = 1.571 mm at
    // 100 m: checked); T carried by traverse 50 m due south, oriented 100
    // on A alone (no check, no residual); X unknown, no backsight. Metres
    // to 0.1 mm, gon to 0.01 mgon, mm to 0.1 mm.
    // The heights disagree with the control: A's backsight measures a rise
    // of 0 where the coordinates say 1 m (twice), T's one of 0 where the
    // foresight measured +0.5 m: T takes the mean of the two, 100.25.
    const ControlTable control = {{"A", {1000, 2000, 100}}, {"B", {1100, 2000, 101}}};
    const KeepingSink sink = Solve({{"A", "B", 50, 100, 0, 1.5, 1.5},
                                    {"A", "B", 50.002, 100, 0, 1.5, 1.5},
                                    {"A", "T", 150.001, 50, 0.5, 1.5, 1.5},
                                    {"T", "A", 300, 50},
                                    {"X", "Q", 0, 20}},
                                   {}, control);
    std::string report = std::string(kStationReportHeader) + "\n";
    for (const StationSolution& station : sink.stations) report += StationReportRow(station);
    EXPECT_EQ(report,
              "StaName,Easting,Northing,Height,Orientation,OrientationSD,Backsights,MaxResidualMm,Source,"
              "AngularMisclosureMgon,LinearMisclosure,TraverseLength,MisclosureRatio,"
              "MaxFaceDifferenceMgon,Checks,AngularLimitMgon,AngularClosure,LinearLimit,"
              "LinearClosure,OrientingBacksights,ReciprocalWith,ReciprocalDiscrepancyMm,CorrectionEasting,"
              "CorrectionNorthing,CorrectionHeight,CorrectionOrientationMgon,MaxCollimationMgon,"
              "MaxIndexMgon,CheckSights,OrientationCheck,MisclosureAt,MisclosureEasting,"
              "MisclosureNorthing,MisclosureHeight,OrientationSdMgon\n"
              "A,1000.0000,2000.0000,100.0000,49.99900,0.00141,2,1.6,control,,,,,,2,"
              ",,,,2,,,,,,,,,0,checked,,,,,1.00\n"
              "T,1000.0000,1950.0000,100.2500,100.00000,,1,,traverse,,,,,,1,,,,,1,A,500.0,,,,,,,0,"
              "no check,,,,,\n"
              "X,,,,,,0,,,,,,,,0,,,,,0,,,,,,,,,0,,,,,,\n");
}

TEST(StationReport, NamesAreQuoted)
{
    StationSolution station;
    station.name = "B, north";
    EXPECT_EQ(StationReportRow(station), "\"B, north\",,,,,,0,,,,,,,,0,,,,,0,,,,,,,,,0,,,,,,\n");
}

struct CheckCase {
    const char* name;
    const char* orientation;  // given to A as E,N,H[,O]
    std::vector<Shot> shots;
    std::size_t checkSights;
    // The row from CheckSights on: OrientationCheck, the misclosure's four
    // columns, OrientationSdMgon.
    const char* tail;
};
R326_PRINT_ROW_BY_NAME(CheckCase)

// B due east of A at 100 m, C due north: orientations 50 from either.
const CheckCase kCheckCases[] = {
    {"OneBacksightIsNoCheck", "0,0,0", {{"A", "B", 50, 100}}, 0, ",0,no check,,,,,\n"},
    {"TwoBacksightsCheck", "0,0,0", {{"A", "B", 50, 100}, {"A", "C", 350, 100}}, 0,
     ",0,checked,,,,,0.00\n"},
    {"AGivenOrientationsBacksightIsACheckSight", "0,0,0,50", {{"A", "B", 50, 100}}, 1,
     ",1,checked,,,,,\n"},
    {"NoBacksightNoCheck", "0,0,0,50", {{"A", "P", 50, 100}}, 0, ",0,,,,,,\n"},
};

class OrientationCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(OrientationCheckTest, CheckSightsAndWhetherTheOrientationIsChecked)
{
    const CheckCase& c = GetParam();
    StationTable stations;
    ASSERT_TRUE(AddStationText(std::string("A=") + c.orientation, stations));
    const ControlTable control = {{"B", {100, 0, 0}}, {"C", {0, 100, 0}}};
    const StationSolution a = Solve(c.shots, stations, control).At("A");
    EXPECT_EQ(a.CheckSights(), c.checkSights);
    const std::string row = StationReportRow(a);
    const std::string tail = c.tail;
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << row;
    // A residual only where the orientation is checked.
    EXPECT_EQ(std::isfinite(a.maxResidualMm), tail.find(",checked,") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backsights, OrientationCheckTest, testing::ValuesIn(kCheckCases),
                         CaseName());

TEST(StationSummary, OneLineAStation)
{
    const ControlTable control = {{"A", {1000, 2000, 100}}, {"B", {1100, 2000, 101}}};
    const StationTable stations = {{"G", {0, 0, 0, 12.5, true}}};
    const KeepingSink sink = Solve({{"A", "B", 50, 100},
                                    {"A", "B", 50.002, 100},
                                    {"G", "P", 0, 10},
                                    {"X", "Q", 0, 20}},
                                   stations, control);
    EXPECT_EQ(StationSummary(sink.At("A")),
              std::vector<std::string>{"A (control): orientation 49.99900 gon ± 1.00 mgon from 2 "
                                       "backsights, residuals up to 1.6 mm"});
    EXPECT_EQ(StationSummary(sink.At("G")),
              std::vector<std::string>{"G (given): orientation 12.50000 gon as given"});
    EXPECT_EQ(StationSummary(sink.At("X")),
              std::vector<std::string>{"X: not solved, 1 point without coordinates"});
}

}  // namespace

}  // namespace r326
