// Direction-only pointings in the one-pass survey: generated jobs whose
// points are known, observed without distances from stations of known
// coordinates, and found again by intersection.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "tests/survey/survey_support.h"

namespace r326 {
namespace {

// A point found again within this, m.
constexpr double kRecovered = 1e-4;
// Instrument and target heights of every pointing, m.
constexpr double kInstHeight = 1.5;
constexpr double kTargetHeight = 1.8;

struct Place {
    const char* name;
    double easting, northing, height;
};

// The pointing from `from` (oriented 0) at `to`: its direction and zenith
// angle, and the slope distance only when `withDistance`.
ImpPolData Pointing(const Place& from, const Place& to, bool withDistance)
{
    const double dE = to.easting - from.easting, dN = to.northing - from.northing;
    const double distance = std::hypot(dE, dN);
    const double rise = to.height + kTargetHeight - from.height - kInstHeight;
    ImpPolData record = Record({from.name, to.name, BearingGon(dE, dN), 0.0, 0.0, kInstHeight,
                                kTargetHeight});
    record.ZenithAngle = std::atan2(distance, rise) * kGonPerRad;
    record.SlopeDist = 0.0;
    if (withDistance) {
        record.SlopeDist = std::hypot(distance, rise);
        ReduceSlope(record.HorizDist, record.VertDist, record.SlopeDist, record.ZenithAngle);
    }
    return record;
}

StationTable Given(const std::vector<Place>& places)
{
    StationTable table;
    for (const Place& p : places) table[p.name] = {p.easting, p.northing, p.height, 0.0, true};
    return table;
}

struct Case {
    const char* name;
    std::vector<Place> stations;  // given, oriented 0, each observing P once
    Place truth;                  // P
    bool located;
    const char* check;            // a fragment of the one check expected; "" for none
    std::uint64_t checkLine;
};

const Case kCases[] = {
    {"good_angle", {{"S1", 0, 0, 10}, {"S2", 100, 0, 12}}, {"P", 50, 80, 11.5}, true, "", 0},
    {"three_rays", {{"S1", 0, 0, 10}, {"S2", 100, 0, 12}, {"S3", 120, 90, 9}},
     {"P", 50, 80, 11.5}, true, "", 0},
    // Two stations 10 m apart see a point 200 m off at 3.2 gon.
    {"poor_angle", {{"S1", 0, 0, 10}, {"S2", 10, 0, 10}}, {"P", 5, 200, 14}, true,
     "point 'P' intersected from stations 'S1' and 'S2' at 3.2 gon, under 20 gon", 20},
    {"one_station", {{"S1", 0, 0, 10}}, {"P", 50, 80, 11.5}, false,
     "point 'P' observed by directions only, from station 'S1' alone: it has no coordinates", 10},
};

class DirectionOnlyCase : public ::testing::TestWithParam<Case> {};

TEST_P(DirectionOnlyCase, IntersectsFromTheStationsThatSawIt)
{
    const Case& c = GetParam();
    KeepingSink sink;
    TraverseSolver solver(Given(c.stations), {}, SurveySettings(), sink);
    std::uint64_t line = 0;
    for (const Place& station : c.stations) solver.Add(Pointing(station, c.truth, false), line += 10);
    solver.Finish();

    ASSERT_EQ(sink.points.size(), c.stations.size());
    // The first pointing is handed on before a second station saw P.
    EXPECT_FALSE(sink.points.front().known);
    const PointCoordinates p = sink.points.back();
    ASSERT_EQ(p.known, c.located);
    if (c.located) {
        EXPECT_NEAR(p.easting, c.truth.easting, kRecovered);
        EXPECT_NEAR(p.northing, c.truth.northing, kRecovered);
        EXPECT_NEAR(p.height, c.truth.height, kRecovered);
    }
    std::vector<SurveyCheck> checks;
    for (const StationSolution& s : sink.stations)
        checks.insert(checks.end(), s.checks.begin(), s.checks.end());
    if (*c.check == '\0') {
        EXPECT_TRUE(checks.empty()) << checks.front().text;
        return;
    }
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].kind, CheckKind::Intersection);
    EXPECT_EQ(checks[0].line, c.checkLine);
    EXPECT_NE(checks[0].text.find(c.check), std::string::npos) << checks[0].text;
}

INSTANTIATE_TEST_SUITE_P(Jobs, DirectionOnlyCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             return std::string(row.param.name);
                         });

TEST(DirectionOnly, AStationOnAnIntersectedPointIsPlacedThere)
{
    // S1 and S2 (given) see T by directions only; T, set up next, is
    // placed on the intersection and oriented on S1, and its side shot Q
    // (with a distance) is located from there.
    const Place s1{"S1", 0, 0, 10}, s2{"S2", 100, 0, 12}, t{"T", 50, 80, 11.5},
        q{"Q", 90, 120, 13};
    KeepingSink sink;
    TraverseSolver solver(Given({s1, s2}), {}, SurveySettings(), sink);
    solver.Add(Pointing(s1, t, false), 10);
    solver.Add(Pointing(s2, t, false), 20);
    solver.Add(Pointing(t, s1, false), 30);
    solver.Add(Pointing(t, q, true), 40);
    solver.Finish();
    const StationSolution& station = sink.At("T");
    EXPECT_EQ(station.source, StationSource::Intersection);
    EXPECT_STREQ(StationSourceName(station.source), "intersection");
    EXPECT_NEAR(station.mark.easting, 50, kRecovered);
    EXPECT_NEAR(station.mark.northing, 80, kRecovered);
    ASSERT_EQ(station.backsights.size(), 1u);
    EXPECT_NEAR(station.orientation, 0, 1e-6);
    // The direction-only backsight's record takes S1's coordinates.
    EXPECT_EQ(sink.points[2].easting, 0.0);
    EXPECT_EQ(sink.points[2].northing, 0.0);
    const PointCoordinates located = sink.PointAt("Q");
    EXPECT_NEAR(located.easting, 90, kRecovered);
    EXPECT_NEAR(located.northing, 120, kRecovered);
    EXPECT_NEAR(located.height, 13, kRecovered);
}

TEST(DirectionOnly, PlacesNoTraverseStationAndChecksNoDistance)
{
    // Control A and B: A observes B (orienting, direction only, no
    // distance check although B's distance is unknown) and T by direction
    // only; T set up next is not placed by that direction.
    const ControlTable control = {{"A", {0, 0, 10}}, {"B", {100, 0, 12}}};
    const Place a{"A", 0, 0, 10}, b{"B", 100, 0, 12}, t{"T", 50, 80, 11.5};
    KeepingSink sink;
    TraverseSolver solver({}, control, SurveySettings(), sink);
    solver.Add(Pointing(a, b, false), 10);
    solver.Add(Pointing(a, t, false), 20);
    solver.Add(Pointing(t, a, true), 30);
    solver.Finish();
    const StationSolution& from = sink.At("A");
    ASSERT_TRUE(from.Solved());
    ASSERT_EQ(from.backsights.size(), 1u);
    EXPECT_TRUE(std::isnan(from.backsights[0].measuredDistance));
    for (const SurveyCheck& check : from.checks)
        EXPECT_NE(check.kind, CheckKind::BacksightDistance) << check.text;
    EXPECT_FALSE(sink.points[1].known) << "T is not placed on A";
    const StationSolution& station = sink.At("T");
    EXPECT_EQ(station.source, StationSource::None);
    ASSERT_FALSE(station.warnings.empty());
    EXPECT_NE(station.warnings[0].find("observed by directions only and not intersected"),
              std::string::npos)
        << station.warnings[0];
}

TEST(DirectionOnly, BothFacesAreOneRay)
{
    // P read in both faces from S1 is still one station: no intersection,
    // and one check.
    const Place s1{"S1", 0, 0, 10}, p{"P", 50, 80, 11.5};
    ImpPolData faceTwo = Pointing(s1, p, false);
    faceTwo.HorizAngle = GonSumWrap(faceTwo.HorizAngle, kHalfCircleGon);
    faceTwo.ZenithAngle = 2.0 * kHalfCircleGon - faceTwo.ZenithAngle;
    KeepingSink sink;
    TraverseSolver solver(Given({s1}), {}, SurveySettings(), sink);
    solver.Add(Pointing(s1, p, false), 10);
    solver.Add(faceTwo, 20);
    solver.Finish();
    EXPECT_FALSE(sink.points[1].known);
    ASSERT_EQ(sink.stations[0].checks.size(), 1u);
    EXPECT_EQ(sink.stations[0].checks[0].line, 10u);
}

TEST(DirectionOnly, APointMeasuredWithADistanceTooIsNotWarnedOf)
{
    const Place s1{"S1", 0, 0, 10}, p{"P", 50, 80, 11.5};
    KeepingSink sink;
    TraverseSolver solver(Given({s1}), {}, SurveySettings(), sink);
    solver.Add(Pointing(s1, p, false), 10);
    solver.Add(Pointing(s1, p, true), 20);
    solver.Finish();
    EXPECT_FALSE(sink.points[0].known);
    EXPECT_NEAR(sink.points[1].easting, 50, kRecovered);
    EXPECT_TRUE(sink.stations[0].checks.empty());
}

// The download's last station holds its records until it is oriented on
// its backsight: its ray still completes the intersection, and nothing is
// warned of as seen from one station.
TEST(DirectionOnly, TheLastStationsHeldRayCompletesTheIntersection)
{
    const Place s1{"S1", 0, 0, 10}, s2{"S2", 100, 0, 12}, p{"P", 50, 80, 11.5};
    ControlTable control;
    control["S2"] = {s2.easting, s2.northing, s2.height};
    KeepingSink sink;
    TraverseSolver solver(Given({s1}), control, SurveySettings(), sink);
    solver.Add(Pointing(s1, p, false), 10);
    solver.Add(Pointing(s2, s1, true), 20);
    solver.Add(Pointing(s2, p, false), 30);
    solver.Finish();
    ASSERT_EQ(sink.points.size(), 3u);
    EXPECT_NEAR(sink.points[2].easting, p.easting, kRecovered);
    EXPECT_NEAR(sink.points[2].northing, p.northing, kRecovered);
    for (const StationSolution& station : sink.stations)
        EXPECT_TRUE(station.checks.empty()) << station.checks.front().text;
}

TEST(DirectionOnly, AForgottenLoneRayIsWarnedOfOnItsLine)
{
    // With room for one point's rays, P's are forgotten when R comes.
    const Place s1{"S1", 0, 0, 10}, p{"P", 50, 80, 11.5}, r{"R", -40, 60, 9};
    SurveySettings settings;
    settings.rememberedPoints = 1;
    KeepingSink sink;
    TraverseSolver solver(Given({s1}), {}, settings, sink);
    solver.Add(Pointing(s1, p, false), 10);
    solver.Add(Pointing(s1, r, false), 20);
    solver.Finish();
    const std::vector<SurveyCheck>& checks = sink.stations[0].checks;
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].line, 10u);
    EXPECT_NE(checks[0].text.find("'P'"), std::string::npos);
    EXPECT_NE(checks[0].text.find("no longer remembered"), std::string::npos) << checks[0].text;
    EXPECT_EQ(checks[1].line, 20u);
    EXPECT_NE(checks[1].text.find("'R'"), std::string::npos);
}

}  // namespace
}  // namespace r326
