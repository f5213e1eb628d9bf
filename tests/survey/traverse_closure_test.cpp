// How the survey judges a traverse: backsights weighted by their
// precision, outliers left out of the orientation, heights from reciprocal
// sights, and traverses that close on nothing. Small hand-made fixtures
// whose results are worked out in the comments.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/survey_geometry.h"
#include "survey/station_report.h"
#include "tests/case_name.h"
#include "tests/survey/survey_support.h"

namespace r326 {

namespace {

// ---- Weights ---------------------------------------------------------------

// A (control, 0,0) backsights B 8 m north and C 150 m east. B is read
// 2.67 mgon off (a 1 mm centring error at 8 m is 7.96 mgon), C right: the
// orientations are -0.00267 and 0 gon. Each weighs 1 / s^2 with
// s^2 = 1 + 2 (c / D)^2 mgon^2: with c = 1 mm, 127.65 for B and 1.36 for C.
struct WeightCase {
    const char* name;
    double centeringMm;
    double orientation;  // gon, on the circle
    double sdB, sdC;     // the backsights' SDs, mgon
    // The SD of the weighted mean, gon: for two, d sdB sdC / (sdB^2 + sdC^2)
    // with d = 0.00267 gon between them (d / 2 for equal weights).
    double sdOfMean;
};

R326_PRINT_ROW_BY_NAME(WeightCase)

const WeightCase kWeightCases[] = {
    // Without centring the two weigh the same: the plain mean.
    {"NoCentringIsThePlainMean", 0.0, 400 - 0.001335, 1.0, 1.0, 0.001335},
    // No precision at all: nothing to weigh by, the plain mean again.
    {"NoPrecisionIsThePlainMean", 0.0, 400 - 0.001335, 0.0, 0.0, 0.001335},
    {"OneMillimetre", 1.0, 400 - 2.8151515334568017e-05, 11.298295426874011, 1.1662988885337149,
     0.00027271237252399124},
    {"ThreeMillimetres", 3.0, 400 - 9.891561085026746e-06, 33.77666821899845, 2.0596790712523174,
     0.0001622116676331348},
};

class WeightTest : public testing::TestWithParam<WeightCase> {};

TEST_P(WeightTest, TheLongBacksightOutweighsTheShortOne)
{
    const WeightCase& c = GetParam();
    SurveySettings settings;
    settings.precisions.sdCenteringMm = c.centeringMm;
    if (c.sdB == 0.0) settings.precisions.sdDirectionMgon = 0.0;
    const ControlTable control = {{"A", {0, 0, 0}}, {"B", {0, 8, 0}}, {"C", {150, 0, 0}}};
    const KeepingSink sink =
        Solve({{"A", "B", 0.00267, 8}, {"A", "C", 100, 150}, {"A", "P", 100, 200}}, {}, control,
              settings);
    const StationSolution& a = sink.At("A");
    EXPECT_NEAR(a.orientation, c.orientation, 1e-12);
    ASSERT_EQ(a.backsights.size(), 2u);
    EXPECT_NEAR(a.backsights[0].sdMgon, c.sdB, 1e-9);
    EXPECT_NEAR(a.backsights[1].sdMgon, c.sdC, 1e-9);
    // Two values have the weighted deviation |d| / sqrt(2) whatever their weights.
    EXPECT_NEAR(a.orientationSd, 0.0018879751057680819, 1e-12);
    EXPECT_NEAR(a.orientationSdOfMean, c.sdOfMean, 1e-12);
    EXPECT_EQ(a.orientingBacksights, 2u);
    EXPECT_TRUE(a.checks.empty());
}

INSTANTIATE_TEST_SUITE_P(Backsights, WeightTest, testing::ValuesIn(kWeightCases), CaseName());

// ---- Outliers --------------------------------------------------------------

// A (control, 0,0) backsights control points 100 m away, each read off by
// its offset (mgon), then P 100 m east. The median decides which are
// outliers; only a majority kept makes them outliers.
struct OutlierCase {
    const char* name;
    std::vector<double> offsetsMgon;
    std::size_t used;          // backsights in the mean
    double orientationMgon;    // the orientation's error, mgon
    std::size_t checks;        // backsights warned of
    const char* summary;       // the summary's orientation part
};

R326_PRINT_ROW_BY_NAME(OutlierCase)

const OutlierCase kOutlierCases[] = {
    {"OneOfThreeLeftOut", {0, 0, 30}, 2, 0.0, 1, "from 2 of 3 backsights"},
    {"OneOfFourLeftOut", {1, -1, 30, 0}, 3, 0.0, 1, "from 3 of 4 backsights"},
    // Two that disagree cannot tell which is wrong: both warned, both kept.
    {"TwoThatDisagreeAreBothKept", {0, 30}, 2, -15.0, 2, "from 2 backsights"},
    // One of three kept would be no majority: all kept.
    {"NoMajorityKeepsThemAll", {0, 20, 40}, 3, -20.0, 2, "from 3 backsights"},
};

class OutlierTest : public testing::TestWithParam<OutlierCase> {};

TEST_P(OutlierTest, AnOutlierIsLeftOutOfTheMean)
{
    const OutlierCase& c = GetParam();
    ControlTable control = {{"A", {0, 0, 0}}};
    std::vector<Shot> shots;
    static const char* const kNames[] = {"B1", "B2", "B3", "B4"};
    for (std::size_t i = 0; i < c.offsetsMgon.size(); ++i) {
        // B1 due north, the rest 50 gon further round each.
        const double bearing = 50.0 * static_cast<double>(i);
        const double radians = bearing * 3.14159265358979323846 / 200;
        control[kNames[i]] = {100 * std::sin(radians), 100 * std::cos(radians), 0};
        shots.push_back({"A", kNames[i], bearing + c.offsetsMgon[i] / 1000, 100});
    }
    shots.push_back({"A", "P", 100, 100});
    const KeepingSink sink = Solve(shots, {}, control);
    const StationSolution& a = sink.At("A");
    EXPECT_EQ(a.orientingBacksights, c.used);
    EXPECT_NEAR(GonDiffSigned(a.orientation, 0.0) * 1000, c.orientationMgon, 1e-6);
    EXPECT_EQ(a.checks.size(), c.checks);
    EXPECT_NE(StationSummary(a)[0].find(c.summary), std::string::npos) << StationSummary(a)[0];
    if (c.used < c.offsetsMgon.size()) {
        // The outlier keeps its warning; P is back on the truth.
        EXPECT_NE(a.checks[0].text.find("; left out of the mean"), std::string::npos);
        EXPECT_NEAR(sink.PointAt("P").easting, 100, 0.001);
        EXPECT_NEAR(sink.PointAt("P").northing, 0, 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P(Backsights, OutlierTest, testing::ValuesIn(kOutlierCases), CaseName());

// ---- Reciprocal heights ----------------------------------------------------

// A loop A -> T1 -> T2 -> A, 100 m legs, oriented on R. Every sight reads
// 10 mm too high, as refraction does on both ends of a leg alike. One way,
// the heights gather 10 mm a leg: T1 101.01, T2 99.52, A closes +30 mm.
// Reciprocal, each leg's two errors cancel: T1 101, T2 99.5, and only the
// one-way closing sight is left, +10 mm.
struct ReciprocalCase {
    const char* name;
    double backsightDistance;  // 0: the backsights measure no distance, so no height
    double t1, t2;             // heights, m
    double misclosure;         // in height at A, m
    const char* with;          // the station T2's height was taken with
};

R326_PRINT_ROW_BY_NAME(ReciprocalCase)

const ReciprocalCase kReciprocalCases[] = {
    {"OneWay", 0, 101.01, 99.52, 0.03, ""},
    {"Reciprocal", 100, 101.0, 99.5, 0.01, "T1"},
};

class ReciprocalTest : public testing::TestWithParam<ReciprocalCase> {};

TEST_P(ReciprocalTest, TheMeanOfBothWaysCancelsWhatBothShare)
{
    const ReciprocalCase& c = GetParam();
    const ControlTable control = {{"A", {0, 0, 100}}, {"R", {0, 100, 100}}};
    const double e = 0.01;
    const double back = c.backsightDistance;
    const KeepingSink sink = Solve({{"A", "R", 0, 100, 0 + e},
                                    {"A", "T1", 100, 100, 1 + e},
                                    {"T1", "A", 300, back, -1 + e},
                                    {"T1", "T2", 0, 100, -1.5 + e},
                                    {"T2", "T1", 200, back, 1.5 + e},
                                    {"T2", "A", 250, 141.42135623730951, 0.5 + e}},
                                   {}, control);
    EXPECT_NEAR(sink.At("T1").mark.height, c.t1, 1e-9);
    EXPECT_NEAR(sink.At("T2").mark.height, c.t2, 1e-9);
    EXPECT_EQ(sink.At("T2").reciprocalWith, c.with);
    const StationSolution& t2 = sink.At("T2");
    ASSERT_EQ(t2.misclosures.size(), 1u);
    EXPECT_NEAR(t2.misclosures[0].deltaHeight, c.misclosure, 1e-9);
    if (*c.with != '\0') {
        // Forward and back each read 10 mm high: they differ by 20 mm.
        EXPECT_NEAR(t2.reciprocalDiscrepancy, 2 * e, 1e-9);
        EXPECT_EQ(StationSummary(t2)[1], "  height from the mean of the reciprocal height "
                                         "differences with T1 (forward and back differ by 20 mm)");
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, ReciprocalTest, testing::ValuesIn(kReciprocalCases), CaseName());

// ---- Open traverses --------------------------------------------------------

struct OpenCase {
    const char* name;
    std::vector<Shot> shots;
    bool localGrid;
    std::vector<std::string> notes;
};

R326_PRINT_ROW_BY_NAME(OpenCase)

const ControlTable kOpenControl = {{"A", {0, 0, 0}}, {"R", {0, 100, 0}}, {"C", {200, 0, 0}}};

const OpenCase kOpenCases[] = {
    {"EndsOnNoKnownPoint",
     {{"A", "R", 0, 100}, {"A", "T1", 100, 100}, {"T1", "A", 300, 100}, {"T1", "T2", 0, 100},
      {"T2", "T1", 200, 100}, {"T2", "P", 0, 10}},
     false,
     {"traverse T1-T2 ends on no known point: unchecked"}},
    {"OneFreeStation",
     {{"A", "R", 0, 100}, {"A", "T1", 100, 100}, {"T1", "A", 300, 100}, {"T1", "P", 0, 10}},
     false,
     {"traverse T1 ends on no known point: unchecked"}},
    {"ClosesOnControl",
     {{"A", "R", 0, 100}, {"A", "T1", 100, 100}, {"T1", "A", 300, 100}, {"T1", "C", 100, 100}},
     false,
     {}},
    // A local grid has no known point at all: nothing to check against.
    {"LocalGrid", {{"A", "T1", 100, 100}, {"T1", "A", 300, 100}, {"T1", "P", 0, 10}}, true, {}},
};

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, ATraverseThatClosesOnNothingIsNoted)
{
    const OpenCase& c = GetParam();
    SurveySettings settings;
    settings.localGrid = c.localGrid;
    KeepingSink sink;
    TraverseSolver solver({}, c.localGrid ? ControlTable() : kOpenControl, settings, sink);
    for (const Shot& shot : c.shots) solver.Add(Record(shot));
    solver.Finish();
    EXPECT_EQ(solver.OpenTraverses(), c.notes);
}

INSTANTIATE_TEST_SUITE_P(Traverses, OpenTest, testing::ValuesIn(kOpenCases), CaseName());

// ---- The compass rule ------------------------------------------------------

// Worked by hand.
// Linear only: A (0,0) oriented on R; T1 100 m east, T2 100 m north of it,
// and C 100 m east of that at (200,100), where control has it at
// (200.012, 99.984, 0.06): a misclosure of (-0.012, +0.016, -0.06) over
// 300 m, 20 mm (1:15000). T1 takes 1/3 of it back, T2 2/3: T1
// (100.004, -0.005333, 0.02), T2 (100.008, 99.989333, 0.04), and T2's side
// shot P 10 m north (100.008, 109.989333, 0.04). Nobody sees T2 back from
// C: no angular misclosure, no turn.
// Angular then linear: the hand traverse A -> B -> C read 10 mgon off at B,
// an angular misclosure of +10 mgon over 3 angles (within a limit of 20):
// leg A-B turns by -3.333 mgon, leg B-C by -6.667 mgon. That alone closes
// on C to 3e-6 m; half of the rest goes to B: B (100.000000, 0.005236).
// B's orientation turns by -3.333 mgon, so its side shot P, 10 m at
// direction 0, lands at (100 - 10 sin 3.333 mgon, 0.005236 + 10 cos ...) =
// (99.999476, 10.005236).
struct CompassCase {
    const char* name;
    std::vector<Shot> shots;
    ControlTable control;
    double angularLimitMgon;
    const char* station;  // the one looked at
    double easting, northing, height, turnMgon;
    double pointEasting, pointNorthing;  // of its side shot P
};
R326_PRINT_ROW_BY_NAME(CompassCase)

const CompassCase kCompassCases[] = {
    {"LinearOnlyFirstStation",
     {{"A", "R", 0, 100}, {"A", "T1", 100, 100}, {"T1", "A", 300, 100}, {"T1", "T2", 0, 100},
      {"T2", "T1", 200, 100}, {"T2", "P", 0, 10}, {"T2", "C", 100, 100}},
     {{"A", {0, 0, 0}}, {"R", {0, 100, 0}}, {"C", {200.012, 99.984, 0.06}}},
     kUnknown, "T1", 100.004, -0.0053333, 0.02, 0.0, 0, 0},
    {"LinearOnlySecondStation",
     {{"A", "R", 0, 100}, {"A", "T1", 100, 100}, {"T1", "A", 300, 100}, {"T1", "T2", 0, 100},
      {"T2", "T1", 200, 100}, {"T2", "P", 0, 10}, {"T2", "C", 100, 100}},
     {{"A", {0, 0, 0}}, {"R", {0, 100, 0}}, {"C", {200.012, 99.984, 0.06}}},
     kUnknown, "T2", 100.008, 99.9893333, 0.04, 0.0, 100.008, 109.9893333},
    {"AngularThenLinear",
     {{"A", "R", 0, 100}, {"A", "B", 100, 100}, {"B", "A", 300, 100}, {"B", "P", 0, 10},
      {"B", "C", 100.01, 100}, {"C", "R2", 0, 100}, {"C", "B", 300, 100}},
     {{"A", {0, 0, 0}}, {"R", {0, 100, 0}}, {"C", {200, 0, 0}}, {"R2", {200, 100, 0}}},
     20.0, "B", 100.0, 0.0052360, 0.0, -3.3333333, 99.9994764, 10.0052360},
};

class CompassTest : public testing::TestWithParam<CompassCase> {};

TEST_P(CompassTest, TheCompassRuleAgreesWithTheHandComputation)
{
    const CompassCase& c = GetParam();
    SurveySettings settings;
    settings.rule = TraverseRule::Compass;
    settings.limits.angularMgon = c.angularLimitMgon;
    const KeepingSink sink = Solve(c.shots, {}, c.control, settings);
    const StationSolution& station = sink.At(c.station);
    constexpr double kTenthMm = 0.0001;
    EXPECT_NEAR(station.mark.easting, c.easting, kTenthMm);
    EXPECT_NEAR(station.mark.northing, c.northing, kTenthMm);
    EXPECT_NEAR(station.mark.height, c.height, kTenthMm);
    EXPECT_NEAR(station.correctionOrientation * 1000, c.turnMgon, 1e-6);
    if (c.pointEasting != 0.0) {
        EXPECT_NEAR(sink.PointAt("P").easting, c.pointEasting, kTenthMm);
        EXPECT_NEAR(sink.PointAt("P").northing, c.pointNorthing, kTenthMm);
    }
    // The records still come in download order, each station after its own.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.shots.size(); ++i) {
        expected.push_back(std::string("P ") + c.shots[i].point);
        if (i + 1 == c.shots.size() || std::string(c.shots[i + 1].station) != c.shots[i].station)
            expected.push_back(std::string("S ") + c.shots[i].station);
    }
    EXPECT_EQ(sink.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Traverses, CompassTest, testing::ValuesIn(kCompassCases), CaseName());

// Beyond a limit the rule leaves the traverse as the one pass found it.
struct UnadjustedCase {
    const char* name;
    double angularLimitMgon;
    double linearRatio;
    bool adjusted;
    const char* note;
};
R326_PRINT_ROW_BY_NAME(UnadjustedCase)

const UnadjustedCase kUnadjustedCases[] = {
    // 10 mgon over 3 angles is beyond 7.3 mgon; 16 mm over 200 m beyond 1:100000.
    {"BeyondTheAngularLimit", kUnknown, 10000, false, "compass rule not applied: the traverse is beyond its limits"},
    {"BeyondTheLinearLimit", 20.0, 100000, false, "compass rule not applied: the traverse is beyond its limits"},
    {"WithinBoth", 20.0, 10000, true, "compass rule: moved dE +0.000 m, dN +0.005 m, dH +0.000 m, turned -3.3 mgon"},
};

class UnadjustedTest : public testing::TestWithParam<UnadjustedCase> {};

TEST_P(UnadjustedTest, ATraverseBeyondItsLimitsIsNotAdjusted)
{
    const UnadjustedCase& c = GetParam();
    SurveySettings settings;
    settings.rule = TraverseRule::Compass;
    settings.limits.angularMgon = c.angularLimitMgon;
    settings.limits.linearRatio = c.linearRatio;
    const CompassCase& hand = kCompassCases[2];
    const KeepingSink sink = Solve(hand.shots, {}, hand.control, settings);
    EXPECT_EQ(CompassSummary(sink.At("B")), c.note);
    // Not applied: B stays where the one pass put it, with no corrections.
    const std::string row = StationReportRow(sink.At("B"));
    EXPECT_NEAR(sink.At("B").mark.northing, c.adjusted ? 0.0052360 : 0.0, 1e-7);
    // The four correction columns, CorrectionEasting to CorrectionOrientationMgon.
    const std::string header = kStationReportHeader;
    std::size_t field = 0;
    for (std::size_t at = 0; at < header.find("CorrectionEasting"); ++at)
        field += header[at] == ',' ? 1 : 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < field; ++i) begin = row.find(',', begin) + 1;
    EXPECT_EQ(row.compare(begin, 4, ",,,,") == 0, !c.adjusted) << row;
}

INSTANTIATE_TEST_SUITE_P(Traverses, UnadjustedTest, testing::ValuesIn(kUnadjustedCases), CaseName());

}  // namespace

}  // namespace r326
