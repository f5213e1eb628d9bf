// Face 2 readings reduced to face 1, their face difference and mean.

#include <gtest/gtest.h>

#include "survey/face_reduction.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// Leaves room for binary rounding in sums such as 323.4567 - 200, far below the 0.001 gon steps in
// the tables.
constexpr double kTolerance = 1e-9;  // gon

struct ReductionCase {
    const char* name;
    // A zenith angle above 200 marks face 2; exactly 200 still counts as face 1.
    double horizAngle, zenithAngle;  // as read, gon
    // Face 2 gives horizontal - 200 and 400 - zenith, so 323.4567 and 301.2346 become 123.4567 and
    // 98.7654. Directions are then brought into 0 to 400: 10 - 200 = -190 becomes 210.
    double direction, zenith;        // face 1, gon
    bool faceTwo;
};
R326_PRINT_ROW_BY_NAME(ReductionCase)

const ReductionCase kReductionCases[] = {
    {"FaceOneKeepsItsReadings", 123.4567, 98.7654, 123.4567, 98.7654, false},
    {"HorizontalOf200IsStillFaceOne", 50.0, 200.0, 50.0, 200.0, false},
    {"FaceTwoLoses200Gon", 323.4567, 301.2346, 123.4567, 98.7654, true},
    {"FaceTwoBelow200WrapsOntoTheCircle", 10.0, 300.0, 210.0, 100.0, true},
    {"FaceOneAbove400IsBroughtOntoTheCircle", 401.5, 100.0, 1.5, 100.0, false},
    {"NegativeFaceOneIsBroughtOntoTheCircle", -0.5, 100.0, 399.5, 100.0, false},
};

class FaceReductionTest : public testing::TestWithParam<ReductionCase> {};

TEST_P(FaceReductionTest, ReducesToFaceOne)
{
    const ReductionCase& row = GetParam();
    const FaceOneReading reading = ReducedToFaceOne(row.horizAngle, row.zenithAngle);
    EXPECT_NEAR(reading.direction, row.direction, kTolerance);
    EXPECT_NEAR(reading.zenith, row.zenith, kTolerance);
    EXPECT_EQ(reading.faceTwo, row.faceTwo);
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceReductionTest, testing::ValuesIn(kReductionCases), CaseName());

struct PairCase {
    const char* name;
    double h1, z1, h2, z2;           // face 1 and face 2 as read, gon
    // Half of face 1 minus reduced face 2. For 100.0 and 300.004 that is (100.0 - 100.004) / 2 =
    // -0.002; for zeniths 90.002 and 310.0 it is (90.002 - 90.0) / 2 = 0.001.
    double collimation, index;       // c and i, gon
    double meanDirection, meanZenith;
};
R326_PRINT_ROW_BY_NAME(PairCase)

const PairCase kPairCases[] = {
    {"PerfectPair", 100.0, 90.0, 300.0, 310.0, 0.0, 0.0, 100.0, 90.0},
    {"CollimationAndIndexError", 100.0, 90.002, 300.004, 310.0, -0.002, 0.001, 100.002, 90.001},
    {"MeanAcrossZero", 399.999, 100.0, 200.003, 300.0, -0.002, 0.0, 0.001, 100.0},
    {"FaceOneClockwiseIsPositive", 100.003, 100.0, 299.997, 300.0, 0.003, 0.0, 100.0, 100.0},
};

class FacePairTest : public testing::TestWithParam<PairCase> {};

TEST_P(FacePairTest, DifferenceAndMean)
{
    const PairCase& row = GetParam();
    // Both pointings are reduced first, since the difference and the mean work on face 1 values.
    const FaceOneReading one = ReducedToFaceOne(row.h1, row.z1);
    const FaceOneReading two = ReducedToFaceOne(row.h2, row.z2);
    // Face 1 goes first: swapping the arguments would turn the sign of both errors.
    const FaceDifference difference = FaceDifferenceOf(one, two);
    EXPECT_NEAR(difference.collimation, row.collimation, kTolerance);
    EXPECT_NEAR(difference.index, row.index, kTolerance);
    const FaceOneReading mean = MeanPointing(one, two);
    // Compares plain numbers, so the mean must already lie on the circle. For 399.999 and 0.003 it
    // is 0.001; 400.001 would fail, as would the arithmetic mean 200.001.
    EXPECT_NEAR(mean.direction, row.meanDirection, kTolerance);
    EXPECT_NEAR(mean.zenith, row.meanZenith, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Faces, FacePairTest, testing::ValuesIn(kPairCases), CaseName());

}  // namespace

}  // namespace r326
