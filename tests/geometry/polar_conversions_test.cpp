/*
 * Checks the conversions between coordinate differences and distance with angle, in radians and in
 * gon, and the survey reductions built on such angles: slope distance, third side of a triangle,
 * earth curvature and rotation about a station. Most expected values are compared bit for bit,
 * which also fixes the order of the floating-point steps; a tolerance is used where a sine or
 * cosine leaves a residue. Outputs are often preset to a value that cannot be a result, so that a
 * missing write shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "tests/exact_double.h"

namespace r326 {

namespace {

// `nonZero` is the expected return value, false when both components are zero.
struct RectToPolarCase {
    double first, second;
    double distance, angle;
    bool nonZero;
};

// The derived conversion constants are the doubles of their decimal values.
TEST(AngleConstants, DerivedValuesHaveTheBitsOfTheirDecimals)
{
    struct Row {
        const char* name;
        double derived;
        double decimal;
    };
    const Row rows[] = {
        {"2 * 200", kFullCircleGon, 400.0},
        {"2 pi", kTwoPi, 6.283185307179586},
        {"200 / pi", kGonPerRad, 63.66197723675813},
        {"1 / pi", kOneOverPi, 0.3183098861837907},
        {"pi / 200", kRadPerGon, 0.015707963267948967},
        {"1 / 200", kOneOverHalfCircleGon, 0.005},
        {"1 / 2R", kHalfOverEarthRadius, 7.840677434530343e-8},
        {"360 / 400", kDegreesPerGon, 0.9},
    };
    for (const Row& row : rows) EXPECT_TRUE(SameBits(row.derived, row.decimal)) << row.name;
}

// The angle runs from the first axis towards the second, and negative angles gain 2 pi. For (1,
// -1e-20) the sum rounds to 2 pi itself, so the upper end can occur. The row (-1, -0.0) must give
// pi although the arc tangent of a negative zero there is -pi.
TEST(RectToPolarRad, AngleFromZeroToTwoPi)
{
    const RectToPolarCase cases[] = {
        {0.0, 0.0, 0.0, 0.0, false},
        {-0.0, -0.0, 0.0, 0.0, false},
        {1.0, 0.0, 1.0, 0.0, true},
        {0.0, 1.0, 1.0, 1.5707963267948966, true},
        {-1.0, 0.0, 1.0, 3.141592653589793, true},
        {-1.0, -0.0, 1.0, 3.141592653589793, true},
        {0.0, -1.0, 1.0, 4.71238898038469, true},
        {1.0, -1e-20, 1.0, 6.283185307179586, true},  // tiny negative: exactly 2*pi
        {3.0, 4.0, 5.0, 0.9272952180016122, true},
    };
    for (const RectToPolarCase& c : cases) {
        double distance = -1.0;
        double angle = -1.0;
        EXPECT_EQ(RectToPolarRad(c.first, c.second, distance, angle), c.nonZero);
        EXPECT_TRUE(SameBits(distance, c.distance)) << c.first << ", " << c.second;
        EXPECT_TRUE(SameBits(angle, c.angle)) << c.first << ", " << c.second;
    }
}

TEST(PolarToRect, MathematicalConvention)
{
    double first = 0.0;
    double second = 0.0;
    PolarToRect(first, second, 2.0, 0.0);
    EXPECT_TRUE(SameBits(first, 2.0));
    EXPECT_TRUE(SameBits(second, 0.0));
    PolarToRect(first, second, 2.0, 3.141592653589793 / 2);
    // The double nearest pi/2 is not pi/2 itself, so the cosine leaves about 1e-16 here, while the
    // sine rounds to exactly 1.
    EXPECT_NEAR(first, 0.0, 1e-15);
    EXPECT_TRUE(SameBits(second, 2.0));
}

struct BearingCase {
    double dFirst, dSecond;
    double bearing;
};

// The bearing is zero along the second axis and grows towards the first, so (1, 0) gives 100. Both
// functions must agree on each row, including the one that rounds up to 400.
TEST(BearingGon, ClockwiseFromTheSecondAxis)
{
    const BearingCase cases[] = {
        {0.0, 1.0, 0.0},    {1.0, 0.0, 100.0}, {0.0, -1.0, 200.0},
        {-1.0, 0.0, 300.0}, {0.0, 0.0, 0.0},   {-1e-20, 1.0, 400.0},  // top of the range stays
    };
    for (const BearingCase& c : cases) {
        EXPECT_TRUE(SameBits(BearingGon(c.dFirst, c.dSecond), c.bearing))
            << c.dFirst << ", " << c.dSecond;
        double bearing = -1.0;
        DistBearingGon(c.dFirst, c.dSecond, bearing);
        EXPECT_TRUE(SameBits(bearing, c.bearing)) << c.dFirst << ", " << c.dSecond;
    }
}

TEST(BearingDistGon, DistanceBearingAndFlag)
{
    double distance = 0.0;
    double bearing = 0.0;
    EXPECT_TRUE(BearingDistGon(3.0, 4.0, distance, bearing));
    EXPECT_TRUE(SameBits(distance, 5.0));
    // The arc tangent of 3/4 is 0.6435 rad, or 40.97 gon. Exchanged arguments would give 59.03.
    EXPECT_TRUE(SameBits(bearing, 40.96655293982669));
    EXPECT_TRUE(SameBits(DistBearingGon(3.0, 4.0, bearing), 5.0));
    // The outputs still hold 5 and 40.97 from the calls above, so the zeros below prove that they
    // are written even when the result is false.
    EXPECT_FALSE(BearingDistGon(0.0, 0.0, distance, bearing));
    EXPECT_TRUE(SameBits(distance, 0.0));
    EXPECT_TRUE(SameBits(bearing, 0.0));
}

struct SlopeCase {
    double zenith;
    double horizDist, vertDist;
};

// With a slope distance of 100, a zenith angle of 95 gon gives 100 * sin = 99.69 across and 100 *
// cos = 7.85 up; 105 gon gives the same across and the height downwards. At 300 gon the sine is
// -1, hence a negative horizontal distance.
TEST(ReduceSlope, SineForHorizontalCosineForVertical)
{
    const SlopeCase cases[] = {
        {0.0, 0.0, 100.0},
        {100.0, 100.0, -1.6081226496766364e-14},  // horizontal sight: not quite zero
        {95.0, 99.6917333733128, 7.845909572784477},
        {105.0, 99.6917333733128, -7.845909572784509},
        {300.0, -100.0, -1.8369701987210297e-14},  // beyond 200 gon: not folded back
    };
    for (const SlopeCase& c : cases) {
        double horizDist = 0.0;
        double vertDist = 0.0;
        ReduceSlope(horizDist, vertDist, 100.0, c.zenith);
        EXPECT_TRUE(SameBits(horizDist, c.horizDist)) << "z = " << c.zenith;
        EXPECT_TRUE(SameLibmResult(vertDist, c.vertDist, 100.0)) << "z = " << c.zenith;
    }
}

TEST(ReduceSlope, ConvertsGonWithASingleMultiplication)
{
    // 100 gon through pi/200 is 1.5707963267948968, one unit above pi/2; its
    // cosine is -1.6e-14 times the distance (through pi*0.005 it is +6.1e-17).
    double horizDist = 0.0;
    double vertDist = 0.0;
    ReduceSlope(horizDist, vertDist, 100.0, 100.0);
    EXPECT_LT(vertDist, -1e-14);
    EXPECT_TRUE(SameBits(horizDist, 100.0));
}

struct SideCase {
    double angle, sideB, sideC;
    double side;
};

// The angle lies between sides B and C: sides 3 and 4 give 1 when folded together, 5 at a right
// angle and 7 when stretched out. In the last row a square root of the negative radicand would be
// NaN, so 0 is expected instead.
TEST(SideFromAngle, LawOfCosines)
{
    const SideCase cases[] = {
        {0.0, 3.0, 4.0, 1.0},
        {100.0, 3.0, 4.0, 5.0},
        {200.0, 3.0, 4.0, 7.0},
        {0.0, 5.0, 5.0, 0.0},
        {1e-7, 3.3, 3.3000000000000007, 0.0},  // radicand rounds below zero
    };
    for (const SideCase& c : cases)
        EXPECT_TRUE(SameBits(SideFromAngle(c.angle, c.sideB, c.sideC), c.side))
            << c.angle << ", " << c.sideB << ", " << c.sideC;
}

// The two arguments are the legs of the distance: 600 and 800 make 1000, and 1000 * 1000 / (2 *
// 6377000) is 0.0784.
TEST(CurvatureTerm, SquareOfTheDistanceOverTwiceTheRadius)
{
    EXPECT_TRUE(SameBits(CurvatureTerm(1000.0, 0.0), 0.07840677434530344));
    EXPECT_TRUE(SameBits(CurvatureTerm(600.0, 800.0), 0.07840677434530344));
    EXPECT_TRUE(SameBits(CurvatureTerm(0.0, 0.0), 0.0));
}

struct RotateCase {
    double angle, first, second;
    double wantFirst, wantSecond;
};

// The station is (10, 20). The point (10, 21) lies one unit along the second axis, at bearing 0;
// turned by 100 gon it lies one unit along the first, at (11, 20).
TEST(RotateAboutStation, BearingGrowsByTheAngle)
{
    const RotateCase cases[] = {
        {100.0, 10.0, 21.0, 11.0, 20.0},   // north of the station turns to east
        {200.0, 10.0, 21.0, 10.0, 19.0},   // and to south
        {-100.0, 11.0, 20.0, 10.0, 21.0},  // east turns back to north
        {123.0, 10.0, 20.0, 10.0, 20.0},   // a point on the station stays
    };
    for (const RotateCase& c : cases) {
        // The call overwrites the coordinates it reads, so it works on copies of the row.
        double first = c.first;
        double second = c.second;
        RotateAboutStation(10.0, 20.0, c.angle, first, second);
        EXPECT_NEAR(first, c.wantFirst, 1e-14) << "angle " << c.angle;
        EXPECT_NEAR(second, c.wantSecond, 1e-14) << "angle " << c.angle;
    }
}

// The cosine of 100 gon leaves about 1.6e-16, far below the spacing of doubles near 20, so adding
// the station coordinate absorbs it.
TEST(RotateAboutStation, QuarterTurnOfANorthPointIsExact)
{
    double first = 10.0;
    double second = 21.0;
    RotateAboutStation(10.0, 20.0, 100.0, first, second);
    EXPECT_TRUE(SameBits(first, 11.0));
    EXPECT_TRUE(SameBits(second, 20.0));
}

}  // namespace

}  // namespace r326
