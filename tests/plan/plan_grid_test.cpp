// The coordinate grid: its round interval, its values on their lines.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plan/plan_grid.h"
#include "plan/plan_view.h"
#include "tests/case_name.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

struct GridCase {
    const char* name;
    double scale;
    double expected;
};
R326_PRINT_ROW_BY_NAME(GridCase)

const GridCase kGridCases[] = {
    {"Fifty", 4.0, 50.0},       // at least 22.5 units
    {"FiftyAgain", 2.0, 50.0},  // 45
    {"Hundred", 1.0, 100.0},    // 90
    {"Ten", 10.0, 10.0},        // 9
    {"Centimetres", 2000.0, 0.05},
    {"NoScale", 0.0, 0.0},
};

class GridIntervalTest : public testing::TestWithParam<GridCase> {};

TEST_P(GridIntervalTest, IsTheShortestRoundLengthFarEnoughApart)
{
    EXPECT_DOUBLE_EQ(GridInterval(GetParam().scale, 90.0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Intervals, GridIntervalTest, testing::ValuesIn(kGridCases), CaseName());

TEST(PlanViewTest, GridValuesSitOnTheirGridLines)
{
    const PlanModel model = SmallSurvey();
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    const std::size_t values = svg.find("class=\"grid-values\"");
    ASSERT_NE(values, std::string::npos);
    const std::string part = svg.substr(values, svg.find("</g>", values) - values);
    static const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-size="[0-9.]+"( text-anchor="middle")?>([EN]) ([-0-9.]+)</text>)re");
    int eastings = 0, northings = 0;
    for (auto it = std::sregex_iterator(part.begin(), part.end(), text); it != std::sregex_iterator(); ++it) {
        const double value = std::stod((*it)[5]);
        EXPECT_EQ((*it)[4], (*it)[3].matched ? "E" : "N") << value;
        if ((*it)[3].matched) {
            // The text's middle stands half of "E " (2 × 0.6 em of 9) left
            // of the line, so the value's middle is on it.
            EXPECT_NEAR(std::stod((*it)[1]), mapping.X(value) - 5.4, 0.005) << "easting " << value;
            ++eastings;
        } else {
            // A northing's text stands a third of its size below its line.
            EXPECT_NEAR(std::stod((*it)[2]), mapping.Y(value) + 9.0 * 0.35, 0.005) << "northing " << value;
            ++northings;
        }
    }
    EXPECT_GE(eastings, 3);
    EXPECT_GE(northings, 3);
    EXPECT_NE(svg.find("class=\"ticks\""), std::string::npos);
}

}  // namespace

}  // namespace r326
