// The plan view as a whole: names as UTF-8 and escaped, a plan of nothing
// located, the same bytes from the same model.

#include <gtest/gtest.h>

#include <string>

#include "plan/plan_view.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

TEST(PlanViewTest, NamesAreUtf8AndEscaped)
{
    PlanModel model;
    model.stations.push_back(Station("S<1>", 0.0, 0.0));
    model.points.push_back(Point("S<1>", "A&\xE9\"", "K\xE4", 5.0, 5.0));
    const std::string svg = Svg(model);
    EXPECT_EQ(OfClass(svg, "point").at(0).at("data-name"), "A&amp;\xC3\xA9&quot;");
    EXPECT_EQ(OfClass(svg, "station").at(0).at("data-name"), "S&lt;1&gt;");
    EXPECT_NE(svg.find(">K\xC3\xA4 (1)</text>"), std::string::npos);
}

TEST(PlanViewTest, NothingLocatedSaysSo)
{
    PlanModel model;
    model.points.push_back(Point("A", "1", "", 0.0, 0.0, false));
    const std::string svg = Svg(model);
    EXPECT_NE(svg.find("No station or point has coordinates"), std::string::npos);
    EXPECT_TRUE(OfClass(svg, "point").empty());
}

TEST(PlanViewTest, SameModelGivesTheSameBytes)
{
    const PlanModel model = Ring(200, 9);
    EXPECT_EQ(Svg(model), Svg(model));
}

}  // namespace

}  // namespace r326
