// The sheet: the print scale on A4 and the mapping that fits the survey
// onto the plot.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plan/plan_sheet.h"
#include "tests/case_name.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

struct PrintScaleCase {
    const char* name;
    double denominator;  // as fitted
    double expected;     // the round one
};
R326_PRINT_ROW_BY_NAME(PrintScaleCase)

const PrintScaleCase kPrintScaleCases[] = {
    {"Exact", 1000.0, 1000.0},
    {"JustAbove", 1001.0, 2000.0},
    {"UpToTwo", 1884.0, 2000.0},
    {"UpToTwoAndAHalf", 2100.0, 2500.0},
    {"UpToFive", 2600.0, 5000.0},
    {"UpToTen", 5800.0, 10000.0},
    {"Small", 5.81, 10.0},
    {"Zero", 0.0, 0.0},
    {"Infinite", std::numeric_limits<double>::infinity(), 0.0},
};

class PrintScaleTest : public testing::TestWithParam<PrintScaleCase> {};

TEST_P(PrintScaleTest, IsTheNextRoundScale)
{
    EXPECT_DOUBLE_EQ(RoundScaleDenominator(GetParam().denominator), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Scales, PrintScaleTest, testing::ValuesIn(kPrintScaleCases), CaseName());

TEST(PrintScaleTest, OneUnitIsAQuarterMillimetreOnA4)
{
    // 4 units a metre: 1 mm on paper a metre.
    EXPECT_DOUBLE_EQ(PrintScaleDenominator(4.0), 1000.0);
    EXPECT_DOUBLE_EQ(PrintScaleDenominator(0.0), 0.0);
}

TEST(FitPlanTest, CentresTheSurveyOnOneScaleWithNorthUp)
{
    PlanModel model;
    model.stations.push_back(Station("A", 1000.0, 2000.0));
    model.points.push_back(Point("A", "1", "", 1200.0, 2010.0));
    model.points.push_back(Point("A", "2", "", 5.0e6, -3.0e6, false));  // not located
    const PlanMapping mapping = FitPlan(model);
    EXPECT_DOUBLE_EQ(mapping.easting0, 1100.0);
    EXPECT_DOUBLE_EQ(mapping.northing0, 2005.0);
    // 200 units across a plot area of 880 less two margins of 40: 4 units a
    // metre, 1:1,000 on A4.
    EXPECT_DOUBLE_EQ(mapping.scale, 4.0);
    EXPECT_DOUBLE_EQ(mapping.X(1100.0), kPlotLeft + kPlotWidth / 2.0);
    EXPECT_DOUBLE_EQ(mapping.Y(2005.0), kPlotTop + kPlotHeight / 2.0);
    EXPECT_LT(mapping.Y(2010.0), mapping.Y(2000.0));  // north is up
    EXPECT_DOUBLE_EQ(mapping.X(1200.0) - mapping.X(1000.0), mapping.Y(1900.0) - mapping.Y(2100.0));
}

TEST(FitPlanTest, TallSurveyIsFittedToTheHeight)
{
    PlanModel model;
    model.points.push_back(Point("A", "1", "", 0.0, 0.0));
    model.points.push_back(Point("A", "2", "", 10.0, 324.0));
    // 324 units up a plot area of 768 less two margins of 40 would be
    // 1:1,884 on A4; the next round scale is 1:2,000.
    EXPECT_DOUBLE_EQ(FitPlan(model).scale, 2.0);
}

TEST(FitPlanTest, SinglePointAndNothingLocatedStayFinite)
{
    PlanModel single;
    single.points.push_back(Point("A", "1", "", 500.0, 600.0));
    const PlanMapping one = FitPlan(single);
    EXPECT_DOUBLE_EQ(one.X(500.0), kPlotLeft + kPlotWidth / 2.0);
    EXPECT_DOUBLE_EQ(one.scale, 400.0);  // a spread of one unit: 1:5.8, shown at 1:10

    PlanModel none;
    none.points.push_back(Point("A", "1", "", std::nan(""), 600.0));
    const PlanMapping empty = FitPlan(none);
    EXPECT_DOUBLE_EQ(empty.scale, 1.0);
    EXPECT_DOUBLE_EQ(empty.easting0, 0.0);
}

}  // namespace

}  // namespace r326
