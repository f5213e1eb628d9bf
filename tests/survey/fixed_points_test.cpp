// The index of the given stations and control points: what each lookup
// finds, with the entries in memory and in the temporary file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "survey/fixed_points.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// Entries in memory for up to this many points in the tests that spill.
constexpr std::size_t kNoneInMemory = 0;

// Four stations and three control points, one of them under a station's name.
const StationTable& Stations()
{
    // The orientation and its flag are set independently: Müller has orientation 0.0 with the flag
    // true, ST1 has 0.0 with it false, so a lookup can't pass by deriving one from the other. The
    // two long names sit on either side of the length limit, and their coordinates repeat their
    // lengths, so a mix-up shows in the failure.
    static const StationTable table = {
        {"ST1", {1000.0, 2000.0, 100.0, 0.0, false}},
        {"ST2", {1250.5, 2000.25, 101.5, 399.9999, true}},
        {"Müller", {-5.0, -6.0, -7.0, 0.0, true}},
        {std::string(31, 'L'), {31.0, 31.0, 31.0, 0.0, false}},
        {std::string(32, 'L'), {32.0, 32.0, 32.0, 0.0, false}},
    };
    return table;
}
const ControlTable& Control()
{
    // ST2 is also a station, with quite different coordinates, so a lookup that took the control
    // entry would return 1, 2, 3 and fail. CP2 lies at the origin to keep a found point with zero
    // coordinates apart from an absent one.
    static const ControlTable table = {
        {"CP1", {500.0, 600.0, 70.0}},
        {"ST2", {1.0, 2.0, 3.0}},
        {"CP2", {0.0, 0.0, 0.0}},
    };
    return table;
}

// One lookup and its expected outcome. Where found is false the fields after it are not compared,
// and the rows fill them with zeros.
struct LookupCase {
    const char* name;
    std::string point;     // the name looked up
    bool found;
    double easting, northing, height, orientation;
    bool hasOrientation, given;
};
R326_PRINT_ROW_BY_NAME(LookupCase)

class FixedPointLookup : public testing::TestWithParam<LookupCase> {};

// Each row runs against two indexes built from the same tables, so both kinds of storage must give
// identical answers.
TEST_P(FixedPointLookup, FindsWhatTheTablesGiveInMemoryAndSpilled)
{
    const LookupCase& c = GetParam();
    for (const std::size_t inMemory : {kFixedPointsInMemory, kNoneInMemory}) {
        SCOPED_TRACE(inMemory);
        const FixedPoints fixed(Stations(), Control(), inMemory);
        EXPECT_EQ(fixed.Size(), 6u);  // the 32-byte name and CP ST2 left out
        // Only the limit of zero may spill; the six entries must fit within the default limit.
        EXPECT_EQ(fixed.Spilled(), inMemory == kNoneInMemory);
        const std::optional<FixedPoint> point = fixed.Find(c.point);
        // A fatal assertion, as the lines below dereference the optional.
        ASSERT_EQ(point.has_value(), c.found);
        // Goes on to the next limit instead of returning, so that absent names are looked up in
        // the spilled index too.
        if (!c.found) continue;
        // Compared exactly, without a tolerance: storing an entry and reading it back must not
        // change a double.
        EXPECT_EQ(point->coordinates.easting, c.easting);
        EXPECT_EQ(point->coordinates.northing, c.northing);
        EXPECT_EQ(point->coordinates.height, c.height);
        EXPECT_EQ(point->coordinates.orientation, c.orientation);
        EXPECT_EQ(point->coordinates.hasOrientation, c.hasOrientation);
        EXPECT_EQ(point->given, c.given);
    }
}

// Control points have no orientation of their own, so their rows expect 0.0 with the flag false.
// The row "ST" requires a match on the whole name, since ST1 and ST2 both begin with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedPointLookup,
    testing::Values(
        LookupCase{"station_without_orientation", "ST1", true, 1000.0, 2000.0, 100.0, 0.0, false, true},
        LookupCase{"station_with_orientation", "ST2", true, 1250.5, 2000.25, 101.5, 399.9999, true, true},
        LookupCase{"utf8_name", "Müller", true, -5.0, -6.0, -7.0, 0.0, true, true},
        LookupCase{"control_point", "CP1", true, 500.0, 600.0, 70.0, 0.0, false, false},
        LookupCase{"control_point_at_zero", "CP2", true, 0.0, 0.0, 0.0, 0.0, false, false},
        LookupCase{"name_of_31_bytes", std::string(31, 'L'), true, 31.0, 31.0, 31.0, 0.0, false, true},
        LookupCase{"name_of_32_bytes_left_out", std::string(32, 'L'), false, 0, 0, 0, 0, false, false},
        LookupCase{"absent", "ST3", false, 0, 0, 0, 0, false, false},
        LookupCase{"prefix_of_a_name", "ST", false, 0, 0, 0, 0, false, false},
        LookupCase{"empty", "", false, 0, 0, 0, 0, false, false}),
    CaseName());

TEST(FixedPoints, EmptyTablesFindNothing)
{
    const FixedPoints fixed(StationTable{}, ControlTable{});
    EXPECT_FALSE(fixed.AnyGiven());
    EXPECT_EQ(fixed.Size(), 0u);
    EXPECT_FALSE(fixed.Find("ST1").has_value());
    // A table of a name too long for any record is still a table given.
    const FixedPoints longOnly(StationTable{{std::string(40, 'x'), {}}}, ControlTable{});
    // AnyGiven tells whether the tables had entries, Size how many were kept, so the two may
    // disagree.
    EXPECT_TRUE(longOnly.AnyGiven());
    EXPECT_EQ(longOnly.Size(), 0u);
}

// Many more blocks in the file than it keeps: every name found with its
// own coordinates in any order, again and again, and no other.
TEST(FixedPoints, SpilledTableFindsEveryPointInAnyOrder)
{
    constexpr int kStations = 2000;
    constexpr int kControl = 500;
    StationTable stations;
    // Values differ from station to station: S1000 gets 1500, -2250, 125 and orientation 300, with
    // the flag false as 1000 % 3 is 1. A nonzero orientation must come back even where its flag is
    // false.
    for (int i = 0; i < kStations; ++i)
        stations["S" + std::to_string(i)] = {i * 1.5, i * -2.25, i * 0.125, std::fmod(i * 0.7, 400.0),
                                             i % 3 == 0};
    // The prefixes S and C keep the two tables' names apart, so no entry is dropped as a duplicate
    // and the size is the plain sum, 2500.
    ControlTable control;
    for (int i = 0; i < kControl; ++i) control["C" + std::to_string(i)] = {i + 0.5, i + 0.25, -i * 1.0};
    const FixedPoints fixed(stations, control, kNoneInMemory);
    // Without a spill the rest would pass while testing only the entries in memory.
    ASSERT_TRUE(fixed.Spilled());
    ASSERT_EQ(fixed.Size(), static_cast<std::size_t>(kStations + kControl));

    std::vector<std::string> names;
    for (const auto& entry : stations) names.push_back(entry.first);
    for (const auto& entry : control) names.push_back(entry.first);
    // The fixed seed makes a failing order repeatable with the same standard library.
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        for (const std::string& name : names) {
            const std::optional<FixedPoint> point = fixed.Find(name);
            ASSERT_TRUE(point.has_value()) << name;
            // The first letter tells which table the name came from.
            if (name[0] == 'S') {
                const StationCoordinates& given = stations.at(name);
                EXPECT_TRUE(point->given);
                EXPECT_EQ(point->coordinates.easting, given.easting) << name;
                EXPECT_EQ(point->coordinates.northing, given.northing) << name;
                EXPECT_EQ(point->coordinates.height, given.height) << name;
                EXPECT_EQ(point->coordinates.orientation, given.orientation) << name;
                EXPECT_EQ(point->coordinates.hasOrientation, given.hasOrientation) << name;
            } else {
                const ControlPoint& known = control.at(name);
                EXPECT_FALSE(point->given);
                EXPECT_EQ(point->coordinates.easting, known.easting) << name;
                EXPECT_EQ(point->coordinates.northing, known.northing) << name;
                EXPECT_EQ(point->coordinates.height, known.height) << name;
                EXPECT_FALSE(point->coordinates.hasOrientation) << name;
            }
            // Stored names all end in a digit, so this one is never present. Asking between hits
            // also shows that a miss does not disturb the next lookup.
            EXPECT_FALSE(fixed.Find(name + "x").has_value()) << name;
        }
    }
}

}  // namespace

}  // namespace r326
