/*
 * Checks the feet of the common perpendicular of two unbounded lines, each given by two points.
 * Every row of kCases runs as a test of its own: both outputs start as kUntouched, the call is
 * made, and flag and points are compared. A refused pair must therefore leave both outputs as they
 * were.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/survey_geometry.h"
#include "tests/exact_double.h"

namespace r326 {

namespace {

// The points p1 and p2 span the first line, p3 and p4 the second; `first` lies on the first line
// and `second` on the other. Rows with `found` false expect kUntouched in both.
struct LinesCase {
    const char* name;
    SpacePoint p1, p2, p3, p4;
    bool found;
    SpacePoint first, second;
};

const SpacePoint kUntouched{-7.0, -7.0, -7.0};

const LinesCase kCases[] = {
    {"SkewLines", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, true, {1, 0, 0}, {1, 0, 1}},
    {"SurveyCoordinates", {100, 200, 50}, {110, 200, 50}, {105, 195, 52}, {105, 205, 52}, true,
     {105, 200, 50}, {105, 200, 52}},
    {"BeyondTheGivenPoints", {0, 0, 0}, {1, 0, 0}, {5, -1, 2}, {5, 1, 2}, true, {5, 0, 0},
     {5, 0, 2}},
    {"LinesThatMeet", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, true, {0.5, 0.5, 0},
     {0.5, 0.5, 0}},
    {"LinesExchanged", {1, -1, 1}, {1, 1, 1}, {0, 0, 0}, {2, 0, 0}, true, {1, 0, 1}, {1, 0, 0}},
    {"PerpendicularAtTheThreshold", {0, 0, 0}, {0x1p-13, 0, 0}, {0, 0, 1}, {0, 0x1p-13, 1}, true,
     {0, 0, 0}, {0, 0, 1}},
    {"Parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, false, kUntouched, kUntouched},
    {"SameLineTwice", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, false, kUntouched, kUntouched},
    {"FirstLineOnePointTwice", {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {1, 0, 0}, false, kUntouched,
     kUntouched},
    {"SecondLineOnePointTwice", {0, 0, 0}, {1, 0, 0}, {1, 2, 3}, {1, 2, 3}, false, kUntouched,
     kUntouched},
    {"DirectionBelowEpsilon", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0x1p-53, 1, 0}, false, kUntouched,
     kUntouched},
    {"PerpendicularBelowTheThreshold", {0, 0, 0}, {0x1p-14, 0, 0}, {0, 0, 1}, {0, 0x1p-14, 1},
     false, kUntouched, kUntouched},
    {"ShortPerpendicularLines", {0, 0, 0}, {0.0001, 0, 0}, {0, 0, 1}, {0, 0.0001, 1}, false,
     kUntouched, kUntouched},
};

class ClosestPointsTest : public testing::TestWithParam<LinesCase> {};

void ExpectPoint(const SpacePoint& got, const SpacePoint& want, const char* which)
{
    EXPECT_TRUE(SameBits(got.x, want.x)) << which << ".x";
    EXPECT_TRUE(SameBits(got.y, want.y)) << which << ".y";
    EXPECT_TRUE(SameBits(got.z, want.z)) << which << ".z";
}

TEST_P(ClosestPointsTest, EndsOfTheCommonPerpendicular)
{
    const LinesCase& c = GetParam();
    SpacePoint first = kUntouched;
    SpacePoint second = kUntouched;
    // A wrong flag does not end the test, so the points are still compared and reported.
    EXPECT_EQ(ClosestPointsOfLines(c.p1, c.p2, c.p3, c.p4, &first, &second), c.found);
    ExpectPoint(first, c.first, "first");
    ExpectPoint(second, c.second, "second");
}

INSTANTIATE_TEST_SUITE_P(Lines, ClosestPointsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LinesCase>& row) {
                             // The names become part of the test names, so they must be unique and
                             // free of blanks and punctuation.
                             return std::string(row.param.name);
                         });

TEST(SpacePoint, DefaultIsTheOrigin)
{
    ExpectPoint(SpacePoint(), {0, 0, 0}, "default");
}

}  // namespace

}  // namespace r326
