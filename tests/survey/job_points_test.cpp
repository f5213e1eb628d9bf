// The point list of a job: which coordinates each point takes, how the
// faces of a pointing pair up, and which repeats are left out of the mean;
// each with the events in memory and spilled to runs of one event.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "survey/job_points.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// One observation of point P: its setup, face, code and coordinates.
struct Seen {
    std::size_t setup;
    bool faceTwo;
    const char* code;
    double easting, northing, height;
    bool directionOnly = false;  // an intersection, not a determination
};

struct PointCase {
    std::string name;
    std::vector<Seen> seen;
    bool fixed;  // P is a control point at 0,0,0
    // Expected:
    PointSource source;
    double easting, northing, height;
    int determinations, rejected;
    double spreadMm;  // NaN: none
    const char* code;
    bool codesDisagree;
};
R326_PRINT_ROW_BY_NAME(PointCase)

const double kNone = std::nan("");

// The sizes of the sorts' runs each case is tried with: all in memory, and
// a run for every event (each merged from the temporary file).
const std::size_t kRunSizes[] = {kSortRunBytes, 1};

// The list reads the tables it is given, which must outlive it.
const StationTable kNoStations;
const ControlTable kNoControl;

// The point list as the writers get it.
std::vector<JobPoint> ListOf(JobPoints& points)
{
    std::vector<JobPoint> list;
    points.Visit([&list](const JobPoint& p) { list.push_back(p); });
    return list;
}

const PointCase kPointCases[] = {
    {"never_determined", {}, false, PointSource::None, 0, 0, 0, 0, 0, kNone, "STA", false},
    {"one_face", {{0, false, "K", 10, 20, 1}}, false, PointSource::Mean, 10, 20, 1, 1, 0, 0, "K",
     false},
    {"both_faces_are_one_determination",
     {{0, false, "K", 10, 20, 1}, {0, true, "K", 10.004, 20, 1.002}},
     false, PointSource::Mean, 10.002, 20, 1.001, 1, 0, 0, "K", false},
    {"same_face_twice_is_two",
     {{0, false, "K", 10, 20, 1}, {0, false, "K", 10.004, 20, 1}},
     false, PointSource::Mean, 10.002, 20, 1, 2, 0, 4, "K", false},
    {"two_setups_mean_and_spread",
     {{0, false, "K", 10, 20, 1}, {0, true, "K", 10.002, 20, 1}, {1, false, "X", 10.005, 20.004, 1.003}},
     false, PointSource::Mean, 10.003, 20.002, 1.0015, 2, 0, 5.6568542, "K", true},
    {"repeat_beyond_tolerance_left_out",
     {{0, false, "K", 10, 20, 1}, {1, false, "K", 10.028, 20, 1}},
     false, PointSource::Mean, 10, 20, 1, 1, 1, 0, "K", false},
    {"repeat_beyond_in_height_left_out",
     {{0, false, "K", 10, 20, 1}, {1, false, "K", 10, 20, 0.989}},
     false, PointSource::Mean, 10, 20, 1, 1, 1, 0, "K", false},
    {"control_point_exactly",
     {{0, false, "K", 0.004, 0.005, 0.006}, {1, false, "K", 0.002, 0.001, 0.0}},
     true, PointSource::Fixed, 0, 0, 0, 2, 0, 6, "K", false},
    {"intersection_takes_the_last",
     {{0, false, "K", 10, 20, 1, true}, {1, false, "K", 10.004, 20.002, 1.001, true}},
     false, PointSource::Intersection, 10.004, 20.002, 1.001, 0, 0, kNone, "K", false},
    {"determination_beats_intersection",
     {{0, false, "K", 10, 20, 1}, {1, false, "K", 10.5, 20, 1, true}},
     false, PointSource::Mean, 10, 20, 1, 1, 0, 0, "K", false},
};

class JobPointCases : public testing::TestWithParam<PointCase> {};

// Point P of `row` as the list gives it, with runs of `runBytes`.
void ExpectPointP(const PointCase& row, std::size_t runBytes)
{
    SCOPED_TRACE(runBytes);
    ControlTable control;
    if (row.fixed) control["P"] = ControlPoint{0.0, 0.0, 0.0};
    JobPoints points(kNoStations, control, 10.0, runBytes);
    points.AddStation("S", "STA");
    points.AddStation("P", "STA");
    for (const Seen& seen : row.seen)
        points.AddObservation({"P", seen.code, {true, seen.easting, seen.northing, seen.height},
                               seen.setup, seen.faceTwo, seen.directionOnly});
    const std::vector<JobPoint> list = ListOf(points);
    ASSERT_EQ(list.size(), 2u);
    const JobPoint& p = list[1];
    EXPECT_EQ(p.name, "P");
    EXPECT_EQ(p.source, row.source);
    EXPECT_EQ(p.point.known, row.source != PointSource::None);
    if (p.point.known) {
        EXPECT_NEAR(p.point.easting, row.easting, 1e-9);
        EXPECT_NEAR(p.point.northing, row.northing, 1e-9);
        EXPECT_NEAR(p.point.height, row.height, 1e-9);
    }
    if (row.fixed) {
        EXPECT_EQ(p.point.easting, 0.0);  // exactly, not nearly
    }
    EXPECT_EQ(p.determinations, row.determinations);
    EXPECT_EQ(p.rejected, row.rejected);
    if (std::isnan(row.spreadMm)) {
        EXPECT_TRUE(std::isnan(p.spreadMm));
    } else {
        EXPECT_NEAR(p.spreadMm, row.spreadMm, 1e-6);
    }
    EXPECT_EQ(p.code, row.code);
    EXPECT_EQ(p.codesDisagree, row.codesDisagree);
}

TEST_P(JobPointCases, CoordinatesOfPointP)
{
    for (const std::size_t runBytes : kRunSizes) ExpectPointP(GetParam(), runBytes);
}

INSTANTIATE_TEST_SUITE_P(JobPoints, JobPointCases, testing::ValuesIn(kPointCases), CaseName());

TEST(JobPoints, OneEntryPerNameInOrderOfFirstAppearance)
{
    for (const std::size_t runBytes : kRunSizes) {
        JobPoints points(kNoStations, kNoControl, 10.0, runBytes);
        // A mark before its name appears makes no entry.
        points.SetStationMark("E", {true, 8, 8, 8});
        const char* names[] = {"A", "B", "C", "B", "A", "D", "C", "E"};
        for (const char* name : names) {
            points.AddStation("A", "");
            points.AddObservation({name, "", {true, 1, 2, 3}, 0, false});
        }
        std::string order;
        for (const JobPoint& p : ListOf(points)) order += p.name;
        EXPECT_EQ(order, "ABCDE") << runBytes;
    }
}

// A job of eight names (S A B C D E F T in order of first appearance), of
// which B, E and F are determined again under another code: the names
// VisitFirst hands over, in order.
struct FirstCase {
    std::size_t count;
    const char* handed;
};
const FirstCase kFirstCases[] = {
    {0, "BEF"},     {1, "SBEF"},     {2, "SABEF"},    {4, "SABCEF"},
    {7, "SABCDEF"}, {8, "SABCDEFT"}, {10, "SABCDEFT"},
};

void AddEightNames(JobPoints& points)
{
    points.AddStation("S", "");
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        points.AddObservation({name, "K", {true, 1, 2, 3}, 0, false});
    points.AddStation("T", "");
    for (const char* name : {"F", "E", "B", "C"})
        points.AddObservation({name, name[0] == 'C' ? "K" : "X", {true, 1, 2, 3}, 1, false});
}

TEST(JobPoints, VisitFirstHandsTheFirstThenTheLaterUnderDifferingCodes)
{
    for (const std::size_t runBytes : kRunSizes) {
        for (const bool visitedBefore : {false, true}) {
            for (const FirstCase& row : kFirstCases) {
                SCOPED_TRACE(testing::Message() << runBytes << " " << visitedBefore << " " << row.count);
                JobPoints points(kNoStations, kNoControl, 10.0, runBytes);
                AddEightNames(points);
                if (visitedBefore) ListOf(points);
                std::string handed;
                EXPECT_EQ(points.VisitFirst(row.count, [&](const JobPoint& p) { handed += p.name; }), 8u);
                EXPECT_EQ(handed, row.handed);
                // The last use: nothing may follow.
                EXPECT_THROW(ListOf(points), Failure);
                EXPECT_THROW(points.VisitFirst(row.count, [](const JobPoint&) {}), Failure);
            }
        }
    }
}

TEST(JobPoints, VisitedAgainAfterTheAdjustment)
{
    for (const std::size_t runBytes : kRunSizes) {
        JobPoints points(kNoStations, kNoControl, 10.0, runBytes);
        points.AddStation("S", "TP");
        points.SetStationMark("S", {true, 1, 2, 3});
        points.AddObservation({"P", "K", {true, 7, 7, 7}, 0, false});
        EXPECT_EQ(ListOf(points)[0].source, PointSource::Station) << runBytes;
        const JobPointPrecision precision{0.001, 0.002, 0.003, 0.004, 0.001, 50.0};
        points.SetAdjusted("S", {true, 1.5, 2.5, 3.5}, &precision);
        points.SetAdjusted("P", {true, 7.5, 7.5, 7.5}, &precision);
        points.SetAdjusted("P", {true, 7.25, 7.5, 7.75}, nullptr);  // the last one counts
        const std::vector<JobPoint> list = ListOf(points);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].source, PointSource::Adjusted);
        EXPECT_EQ(list[0].point.easting, 1.5);
        EXPECT_TRUE(list[0].precise);
        EXPECT_EQ(list[1].source, PointSource::Adjusted);
        EXPECT_EQ(list[1].point.easting, 7.25);
        EXPECT_FALSE(list[1].precise);
        EXPECT_EQ(list[1].code, "K");
    }
}

TEST(JobPoints, FixedBeforeAdjustedBeforeMeanBeforeStationMark)
{
    StationTable given;
    given["G"] = StationCoordinates{1, 2, 3};
    ControlTable control;
    control["G"] = ControlPoint{9, 9, 9};  // the given station wins
    control["C"] = ControlPoint{4, 5, 6};
    JobPoints points(given, control, 10.0);
    for (const char* name : {"G", "C", "M", "S"}) points.AddStation(name, "");
    for (const char* name : {"G", "C", "M"}) points.AddObservation({name, "", {true, 7, 7, 7}, 0, false});
    points.SetStationMark("S", {true, 8, 8, 8});
    points.SetStationMark("M", {true, 0, 0, 0});
    const JobPointPrecision precision{0.001, 0.002, 0.003, 0.004, 0.001, 50.0};
    points.SetAdjusted("C", {true, 7.5, 7.5, 7.5}, &precision);
    points.SetAdjusted("M", {true, 7.25, 7.5, 7.75}, &precision);
    const std::vector<JobPoint> list = ListOf(points);
    ASSERT_EQ(list.size(), 4u);
    const struct {
        PointSource source;
        double easting, northing, height;
    } expected[] = {{PointSource::Fixed, 1, 2, 3}, {PointSource::Fixed, 4, 5, 6},
                    {PointSource::Adjusted, 7.25, 7.5, 7.75}, {PointSource::Station, 8, 8, 8}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].source, expected[i].source) << list[i].name;
        EXPECT_EQ(list[i].point.easting, expected[i].easting) << list[i].name;
        EXPECT_EQ(list[i].point.northing, expected[i].northing) << list[i].name;
        EXPECT_EQ(list[i].point.height, expected[i].height) << list[i].name;
    }
    EXPECT_TRUE(list[2].precise);
    EXPECT_EQ(list[2].precision.semiMajor, 0.004);
}

}  // namespace

}  // namespace r326
