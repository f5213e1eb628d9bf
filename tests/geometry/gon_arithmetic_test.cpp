/*
 * Pins down how the gon functions wrap sums and differences at the full circle of 400. The plain
 * two-operand functions go through ExpectRows, which calls them by pointer and compares bit for
 * bit, so a changed rounding step or a zero of the other sign fails. GonBetween also writes a flag
 * and has its own loop. The functions differ in range, in what happens exactly on a limit and in
 * whether tiny arguments count as zero, and the rows sit on those limits.
 */
#include <gtest/gtest.h>

#include "geometry/survey_geometry.h"
#include "tests/exact_double.h"

namespace r326 {

namespace {

struct GonCase {
    double a, b;
    double expected;
};

// 100 plus 2^-46: the next double above 100.
constexpr double kNextAbove100 = 100.00000000000001;

// The operands in a failure message have six significant digits, so kNextAbove100 prints as 100.
void ExpectRows(double (*operation)(double, double), const char* name,
                std::initializer_list<GonCase> rows)
{
    for (const GonCase& row : rows)
        EXPECT_TRUE(SameBits(operation(row.a, row.b), row.expected))
            << name << "(" << row.a << ", " << row.b << ")";
}

// Results are kept from -3 to 397: 1 - 5 = -4 is raised to 396, while 397.5 is lowered to -2.5.
TEST(GonArithmetic, GonDiffNear)
{
    ExpectRows(GonDiffNear, "GonDiffNear",
               {
                   {0.5, 399.5, 1.0},
                   {399.5, 0.5, -1.0},
                   {1.0, 2.0, -1.0},     // small negative differences stay
                   {2.0, 5.0, -3.0},     // exactly -3 is not raised
                   {1.0, 5.0, 396.0},
                   {397.0, 0.0, 397.0},  // exactly 397 is not lowered
                   {397.5, 0.0, -2.5},
                   {0.0, 397.0, 3.0},
                   {0.000005, 0.0, 0.0},  // tiny arguments are zeroed
                   {0.0, 0.000005, 0.0},
                   {0.0, 0.00002, -0.00002},
                   {0.00001, 0.0, 0.00001},  // exactly the tolerance is kept
                   {800.0, 0.0, 400.0},      // one correction at most
                   {-500.0, 0.0, -100.0},
               });
    // These decimals have no exact double, so the result is compared within a tolerance.
    EXPECT_NEAR(GonDiffNear(399.99, 0.01), -0.02, 1e-12);
    EXPECT_NEAR(GonDiffNear(100.0, 99.999995), 0.000005, 1e-12);  // differences are not zeroed
}

// A negative difference gains 400. In the last row it is -2^-46, a quarter of the spacing of
// doubles just below 400, so adding 400 rounds to 400 itself.
TEST(GonArithmetic, GonDiff)
{
    ExpectRows(GonDiff, "GonDiff",
               {
                   {1.0, 2.0, 399.0},
                   {2.0, 1.0, 1.0},
                   {-10.0, 0.0, 390.0},
                   {0.0, 0.000005, 0.0},
                   {0.0, 0.00001, 399.99999},
                   {0.0, 0.00002, 399.99998},
                   {100.0, kNextAbove100, 400.0},  // 400 only through rounding
               });
}

// In the fifth row the second operand is zeroed before the addition; otherwise the sum would reach
// 400.
TEST(GonArithmetic, GonSum)
{
    ExpectRows(GonSum, "GonSum",
               {
                   {300.0, 100.0, 400.0},  // exactly 400 is not lowered
                   {300.0, 150.0, 50.0},
                   {400.0, 400.0, 400.0},
                   {10.0, -30.0, -20.0},  // no correction from below
                   {399.999995, 0.000005, 399.999995},
                   {399.99999, 0.00001, 400.0},
               });
}

// The range is -200 to 200 with a single correction, so 700 ends at 300.
TEST(GonArithmetic, GonDiffSigned)
{
    ExpectRows(GonDiffSigned, "GonDiffSigned",
               {
                   {10.0, 390.0, 20.0},
                   {390.0, 10.0, -20.0},
                   {250.0, 0.0, -150.0},
                   {300.0, 100.0, 200.0},  // both ends stay
                   {100.0, 300.0, -200.0},
                   {0.0, 0.000005, -0.000005},  // no zeroing
                   {700.0, 0.0, 300.0},
               });
}

TEST(GonArithmetic, GonSumWrap)
{
    ExpectRows(GonSumWrap, "GonSumWrap",
               {
                   {300.0, 100.0, 400.0},
                   {250.0, 250.0, 100.0},
                   {400.0, 400.0, 400.0},
                   {10.0, -30.0, 380.0},
                   {-0.5, 0.0, 399.5},
                   {-400.0, 0.0, 0.0},
                   {350.0, -400.0, 350.0},
                   {0.0, -0.000005, 0.0},  // zeroed, so not 400 minus a tiny amount
                   {0.0, -0.00002, 399.99998},
               });
}

struct BetweenCase {
    double a, b;
    double angle;
    bool increasingSide;
};

// At exactly half a circle the order of the operands decides the side: 250 and 50 give false, 50
// and 250 give true. The last row expects 400 - 600 = -200, so operands more than a circle apart
// can give a negative angle.
TEST(GonArithmetic, GonBetweenWritesTheAngleAndTheSide)
{
    const BetweenCase cases[] = {
        {50.0, 20.0, 30.0, true},      {20.0, 50.0, 30.0, false},
        {10.0, 390.0, 20.0, true},     {390.0, 10.0, 20.0, false},
        {250.0, 50.0, 200.0, false},   {50.0, 250.0, 200.0, true},
        {199.99, 0.0, 199.99, true},   {0.0, 199.99, 199.99, false},
        {100.0, 100.0, 0.0, false},    {0.000005, 0.0, 0.0, false},
        {0.0, 600.0, -200.0, true},
    };
    for (const BetweenCase& c : cases) {
        // Starting the flag from both values exposes a call that leaves it unwritten.
        for (bool before : {false, true}) {
            bool side = before;
            EXPECT_TRUE(SameBits(GonBetween(c.a, c.b, &side), c.angle)) << c.a << ", " << c.b;
            EXPECT_EQ(side, c.increasingSide) << c.a << ", " << c.b;
        }
    }
}

}  // namespace

}  // namespace r326
