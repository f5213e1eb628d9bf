// The side panel's legend: every code told apart and counted, and the
// codes that do not fit counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/plan_view.h"
#include "tests/plan/plan_test_support.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

using namespace plan_test;

TEST(PlanViewTest, CodesAreToldApartAndCountedInTheLegend)
{
    const std::string svg = Svg(SmallSurvey());
    const std::vector<Attributes> points = OfClass(svg, "point");
    // KERB, TRE, KERB: same code, same symbol and colour; another code, another.
    EXPECT_EQ(points[0].at("href") + points[0].at("fill"), points[2].at("href") + points[2].at("fill"));
    EXPECT_NE(points[0].at("href"), points[1].at("href"));
    EXPECT_NE(points[0].at("fill"), points[1].at("fill"));
    EXPECT_NE(svg.find(">KERB (2)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">TRE (1)</text>"), std::string::npos);
    EXPECT_NE(svg.find("1 point without coordinates"), std::string::npos);
}

TEST(PlanViewTest, LegendCountsPointsAndObservationsApartWhenThePointsAreListed)
{
    PlanModel model = SmallSurvey();  // 4 records of points P1 to P4
    EXPECT_EQ(Svg(model).find(" observation"), std::string::npos);
    model.pointsListed = true;
    model.pointCount = 7;  // P1 to P4 and the stations A, B, C
    const std::string svg = Svg(model);
    EXPECT_NE(svg.find(">7 points, 4 observations</text>"), std::string::npos);
    EXPECT_NE(svg.find("3 observations, 2 stations drawn"), std::string::npos);
    EXPECT_NE(svg.find("1 observation without coordinates"), std::string::npos);
}

TEST(PlanViewTest, LegendOfManyCodesEndsWithTheirCount)
{
    const std::string svg = Svg(Ring(60, 60));
    const std::regex more("and ([0-9]+) more codes?");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(svg, match, more));
    const int shown = static_cast<int>(Count(svg, " (1)</text>"));
    EXPECT_EQ(shown + std::stoi(match[1]), 61);  // the 60 ring codes and the far point's none
}

}  // namespace

}  // namespace r326
