// The error ellipses: their round enlargement, and each at its point as
// the legend says.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plan/plan_ellipses.h"
#include "plan/plan_view.h"
#include "tests/case_name.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

// Checks the factor by which error ellipses are enlarged, and then that the drawn picture uses it.
// The table pins EllipseExaggeration itself on models whose ellipse sizes the test sets. The
// drawing test takes the factor and the FitPlan mapping as given, reads paths and scale bar back
// from the SVG text, and recomputes where they should lie. Both the SVG and the mapping come from
// the same model, otherwise the positions would not be comparable.
struct ExaggerationCase {
    const char* name;
    double semiMajor;  // the largest, m
    double scale;      // picture units per metre
    double factor;
};
R326_PRINT_ROW_BY_NAME(ExaggerationCase)

const ExaggerationCase kExaggerationCases[] = {
    // 24 / (0.0036 * 0.8) = 8333: the round factor below it.
    {"MillimetresAtOneTo5000", 0.0036, 0.8, 5000.0},
    {"ExactlyRound", 0.003, 0.8, 10000.0},
    {"SubMillimetre", 0.0004, 0.8, 50000.0},
    {"CentimetresAtOneTo500", 0.02, 8.0, 100.0},
    {"LargeEllipseShrinks", 200.0, 0.8, 0.1},
};

class EllipseExaggerationTest : public testing::TestWithParam<ExaggerationCase> {};

TEST_P(EllipseExaggerationTest, DrawsTheLargestAtMostItsSize)
{
    const ExaggerationCase& c = GetParam();
    PlanModel model = AdjustedSurvey();
    // The smaller ellipse comes before the larger, so a factor taken from the first one found
    // would be up to twice too big. Point 0 is the fixed one and is left alone.
    model.adjustment.points[1].ellipse.semiMajor = c.semiMajor / 2.0;
    model.adjustment.points[2].ellipse.semiMajor = c.semiMajor;
    EXPECT_DOUBLE_EQ(EllipseExaggeration(model, c.scale), c.factor);
    const double drawn = c.semiMajor * c.factor * c.scale;
    // The ExactlyRound row lands on the limit itself, 0.003 * 10000 * 0.8 = 24, so the last bits
    // of the product need some room.
    EXPECT_LE(drawn, kEllipseLargestDrawn * (1.0 + 1e-12));
    // Round factors go 1, 2, 5, 10, and the widest step is 2.5, from 2 to 5. An ellipse drawn
    // smaller than the limit divided by 2.5 would mean that the next factor had fitted too. For
    // 0.0036 m the size drawn is 14.4, between 9.6 and 24.
    EXPECT_GT(drawn, kEllipseLargestDrawn / 2.5 * (1.0 - 1e-12));
}

INSTANTIATE_TEST_SUITE_P(Plan, EllipseExaggerationTest, testing::ValuesIn(kExaggerationCases),
                         CaseName());

TEST(EllipseExaggerationTest, NothingToDrawIsZero)
{
    EXPECT_EQ(EllipseExaggeration(SmallSurvey(), 0.8), 0.0);
    PlanModel fixedOnly = AdjustedSurvey();
    fixedOnly.adjustment.points.resize(1);
    EXPECT_EQ(EllipseExaggeration(fixedOnly, 0.8), 0.0);
    // A scale of zero would otherwise end up as a divisor.
    EXPECT_EQ(EllipseExaggeration(AdjustedSurvey(), 0.0), 0.0);
}

// "M x,y A ..." : the path's first point.
std::pair<double, double> PathStart(const std::string& d)
{
    // The first substr skips the "M"; the second number ends where stod meets the space before
    // "A", so the rest of the path does not matter.
    const std::size_t comma = d.find(',');
    return {std::stod(d.substr(1, comma - 1)), std::stod(d.substr(comma + 1))};
}

TEST(PlanViewTest, ErrorEllipsesSitAtTheirPointsEnlargedAsTheLegendSays)
{
    const PlanModel model = AdjustedSurvey();
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    const double factor = EllipseExaggeration(model, mapping.scale);
    ASSERT_GT(factor, 0.0);
    const std::vector<Attributes> ellipses = OfClass(svg, "ellipse");
    ASSERT_EQ(ellipses.size(), 2u);  // A is fixed
    const double units = factor * mapping.scale;
    struct Expected {
        const char* name;
        double easting, northing, semiMajor, bearingGon;
        const char* rotation;  // SVG's, degrees clockwise from east
    };
    // Bearings run clockwise from north, SVG's rotation from east, hence 90 degrees less: 50 gon
    // is 45 degrees and gives -45, 0 gon gives -90. The "1 0" after it are the arc's large-arc and
    // sweep flags.
    const Expected kExpected[] = {{"B", 1050.0, 1980.0, 0.002, 50.0, " -45.00 1 0 "},
                                  {"P1", 1020.0, 2030.0, 0.003, 0.0, " -90.00 1 0 "}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Expected& e = kExpected[i];
        EXPECT_EQ(ellipses[i].at("data-name"), e.name);
        // The path starts at the end of the semi-major axis along its bearing.
        const double radians = e.bearingGon * 3.141592653589793 / 200.0;
        const auto [x, y] = PathStart(ellipses[i].at("d"));
        EXPECT_NEAR(x, mapping.X(e.easting) + e.semiMajor * units * std::sin(radians), 0.006);
        // Minus, because the picture's y grows downwards while northings grow upwards.
        EXPECT_NEAR(y, mapping.Y(e.northing) - e.semiMajor * units * std::cos(radians), 0.006);
        EXPECT_NE(ellipses[i].at("d").find(e.rotation), std::string::npos) << ellipses[i].at("d");
    }
    EXPECT_EQ(svg.find("transform"), std::string::npos);
    // The factor with thousands separators: 5,000.
    std::string grouped = std::to_string(static_cast<long>(factor));
    // Works from the right, so the positions still to come are not shifted by a comma already
    // inserted. Stopping at 3 keeps a comma from the front: "100000" becomes "100,000", not
    // ",100,000".
    for (std::size_t at = grouped.size(); at > 3; at -= 3) grouped.insert(at - 3, ",");
    EXPECT_NE(svg.find(">Error ellipse 1σ × " + grouped + "<"), std::string::npos) << grouped;
    const std::vector<Attributes> bar = OfClass(svg, "ellipse-scale");
    ASSERT_EQ(bar.size(), 1u);
    const double mm = std::stod(bar[0].at("data-length-mm"));
    // The bar measures ellipse size, not ground distance, so its millimetres are turned into
    // metres and multiplied by the enlargement as well as the map scale.
    EXPECT_NEAR(std::stod(bar[0].at("x2")) - std::stod(bar[0].at("x1")), mm / 1000.0 * units, 0.01);
    EXPECT_NE(svg.find(">" + bar[0].at("data-length-mm") + " mm of ellipse<"), std::string::npos);
    // Without an adjustment nothing of it is drawn.
    EXPECT_EQ(Svg(SmallSurvey()).find("llipse"), std::string::npos);
}

}  // namespace

}  // namespace r326
