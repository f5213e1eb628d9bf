// The plan view, the report page and their markup writer: text rules,
// the mapping of coordinates onto the picture, label placement, and the
// record writer that gathers them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "plan/code_style.h"
#include "plan/html_report.h"
#include "plan/label_grid.h"
#include "plan/mark_store.h"
#include "plan/markup_writer.h"
#include "plan/plan_ellipses.h"
#include "plan/plan_furniture.h"
#include "plan/plan_grid.h"
#include "plan/plan_view.h"
#include "plan/plan_writer.h"
#include "tests/case_name.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// ---- markup text ----------------------------------------------------------

struct TextCase {
    const char* name;
    std::string input;
    bool quotes;
    std::string expected;
};
R326_PRINT_ROW_BY_NAME(TextCase)

const TextCase kTextCases[] = {
    {"Plain", "ST01", false, "ST01"},
    {"Ampersand", "A&B", false, "A&amp;B"},
    {"AngleBrackets", "<x>", false, "&lt;x&gt;"},
    {"QuoteInText", "a\"b", false, "a\"b"},
    {"QuoteInAttribute", "a\"b", true, "a&quot;b"},
    {"Latin1Byte", "caf\xE9", false, "caf\xC3\xA9"},
    {"ValidUtf8Passes", "caf\xC3\xA9", false, "caf\xC3\xA9"},
    {"FourByteUtf8Passes", "\xF0\x9F\x93\x90", false, "\xF0\x9F\x93\x90"},
    {"CutSequenceIsLatin1", "a\xC3", false, "a\xC3\x83"},
    {"OverlongIsLatin1", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
    {"SurrogateIsLatin1", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},
    {"ControlIsReplaced", "a\x01" "b", false, "a\xEF\xBF\xBD" "b"},
    {"TabAndLineEndStay", "a\tb\n", false, "a\tb\n"},
    {"NulIsReplaced", std::string("a\0b", 3), false, "a\xEF\xBF\xBD" "b"},
};

class MarkupTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(MarkupTextTest, IsWellFormedUtf8)
{
    std::string out;
    AppendMarkupText(out, GetParam().input, GetParam().quotes);
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, MarkupTextTest, testing::ValuesIn(kTextCases), CaseName());

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* expected;
};
R326_PRINT_ROW_BY_NAME(FixedCase)

const FixedCase kFixedCases[] = {
    {"TwoDecimals", 123.456, 2, "123.46"},
    {"PadsWithZeros", 7.0, 2, "7.00"},
    {"NoDecimals", 1100.0, 0, "1100"},
    {"Negative", -45.125, 1, "-45.1"},
    {"NegativeZeroHasNoSign", -0.0, 2, "0.00"},
    {"RoundsToZeroWithoutSign", -0.001, 2, "0.00"},
    {"Large", 1e21, 2, "1000000000000000000000.00"},
    {"NotFinite", std::numeric_limits<double>::quiet_NaN(), 2, "0"},
    {"Infinite", std::numeric_limits<double>::infinity(), 2, "0"},
};

class FixedTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTest, HasExactlyItsDecimals)
{
    std::string out;
    AppendFixed(out, GetParam().value, GetParam().decimals);
    EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FixedTest, testing::ValuesIn(kFixedCases), CaseName());

TEST(MarkupWriterTest, ClosesEmptyElementsAsTheDialectWants)
{
    for (const MarkupDialect dialect : {MarkupDialect::Xml, MarkupDialect::Html}) {
        std::string out;
        MarkupWriter markup(out, dialect);
        markup.Start("p");
        markup.Start("td");
        markup.Attribute("class", "n");
        markup.End();
        markup.Start("meta");
        markup.Attribute("x", 2.5);
        markup.End();
        markup.Element("b", "1 < 2");
        markup.End();
        EXPECT_EQ(out, dialect == MarkupDialect::Xml
                           ? "<p><td class=\"n\"/><meta x=\"2.50\"/><b>1 &lt; 2</b></p>"
                           : "<p><td class=\"n\"></td><meta x=\"2.50\"><b>1 &lt; 2</b></p>");
    }
}

// ---- scale bar, mapping, label grid --------------------------------------

struct ScaleBarCase {
    const char* name;
    double scale;      // picture units per unit of the data
    double maxLength;  // picture units
    double expected;   // units of the data
};
R326_PRINT_ROW_BY_NAME(ScaleBarCase)

const ScaleBarCase kScaleBarCases[] = {
    {"OneHundred", 1.0, 160.0, 100.0},
    {"Fifty", 2.0, 160.0, 50.0},
    {"Twenty", 6.0, 160.0, 20.0},
    {"Ten", 15.0, 160.0, 10.0},
    {"ExactFit", 1.6, 160.0, 100.0},
    {"TwoHundred", 0.5, 160.0, 200.0},
    {"Kilometres", 0.01, 160.0, 10000.0},
    {"Millimetres", 40000.0, 160.0, 0.002},
    {"NoScale", 0.0, 160.0, 0.0},
    {"NegativeScale", -1.0, 160.0, 0.0},
    {"InfiniteScale", std::numeric_limits<double>::infinity(), 160.0, 0.0},
};

class ScaleBarTest : public testing::TestWithParam<ScaleBarCase> {};

TEST_P(ScaleBarTest, IsTheLongestRoundLengthThatFits)
{
    EXPECT_DOUBLE_EQ(ScaleBarLength(GetParam().scale, GetParam().maxLength), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ScaleBarTest, testing::ValuesIn(kScaleBarCases), CaseName());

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

// ---- code styles -----------------------------------------------------------

TEST(CodeStyleTest, TwelveAndUpToAllStylesAreToldApart)
{
    const std::vector<std::string> twelve = {"BLDG", "EP", "FENCE", "GULLY", "HEDGE", "KERB",
                                             "LP", "MH", "TP", "TRE", "WALL", "WL"};
    std::vector<std::string> all;
    for (int i = 0; i < kStyleCount; ++i) all.push_back("C" + std::to_string(100 + i));
    for (const auto& codes : {twelve, all}) {
        const std::vector<CodeStyle> styles = AssignCodeStyles(codes);
        ASSERT_EQ(styles.size(), codes.size());
        for (std::size_t i = 0; i < styles.size(); ++i)
            for (std::size_t j = i + 1; j < styles.size(); ++j)
                EXPECT_FALSE(styles[i].symbol == styles[j].symbol &&
                             styles[i].colour == styles[j].colour)
                    << codes[i] << " and " << codes[j] << " look the same";
    }
}

TEST(CodeStyleTest, ACodeKeepsItsStyleBesideOtherCodes)
{
    const auto styleOf = [](const std::vector<std::string>& codes, const std::string& code) {
        const std::vector<CodeStyle> styles = AssignCodeStyles(codes);
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code) return styles[i].symbol * kColourCount + styles[i].colour;
        return -1;
    };
    const int alone = styleOf({"KERB"}, "KERB");
    EXPECT_EQ(alone, PreferredStyle("KERB"));
    EXPECT_EQ(styleOf({"EP", "KERB", "TRE"}, "KERB"), alone);
    EXPECT_EQ(styleOf({"A1", "B2", "BLDG", "C3", "KERB", "LP", "MH", "WALL"}, "KERB"), alone);
    // A later code that hashes onto KERB's style moves on; KERB stays.
    std::string rival;
    for (int i = 0; rival.empty(); ++i) {
        const std::string candidate = "X" + std::to_string(i);
        if (PreferredStyle(candidate) == alone) rival = candidate;
    }
    EXPECT_EQ(styleOf({"KERB", rival}, "KERB"), alone);
    EXPECT_EQ(styleOf({"KERB", rival}, rival), (alone + 1) % kStyleCount);
}

PlanPoint Point(const char* station, const char* name, const char* code, double easting,
                double northing, bool known = true)
{
    PlanPoint point;
    point.station = station;
    point.name = name;
    point.code = code;
    point.at = {known, easting, northing, 10.0};
    return point;
}

PlanStation Station(const char* name, double easting, double northing, bool known = true)
{
    PlanStation station;
    station.name = name;
    station.code = "TP";
    station.mark = {known, easting, northing, 10.0};
    return station;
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

TEST(LabelGridTest, BoxesOnlyWhereNothingIsYet)
{
    LabelGrid grid(0.0, 0.0, 100.0, 50.0, 2.0);
    const LabelBox first{10.0, 10.0, 30.0, 20.0};
    EXPECT_TRUE(grid.IsFree(first));
    grid.Take(first);
    EXPECT_FALSE(grid.IsFree(first));
    EXPECT_FALSE(grid.IsFree({29.0, 19.0, 40.0, 25.0}));  // overlaps a corner
    EXPECT_TRUE(grid.IsFree({33.0, 10.0, 50.0, 20.0}));   // beside it, a cell apart
    EXPECT_TRUE(grid.IsFree({10.0, 23.0, 30.0, 30.0}));   // below it
    EXPECT_FALSE(grid.IsFree({90.0, 10.0, 101.0, 20.0}));  // crosses the right edge
    EXPECT_FALSE(grid.IsFree({10.0, -1.0, 20.0, 5.0}));    // crosses the top
    EXPECT_FALSE(grid.IsFree({std::nan(""), 1.0, 5.0, 5.0}));
    grid.Take({-50.0, 40.0, 5.0, 80.0});  // partly outside: the inside part is taken
    EXPECT_FALSE(grid.IsFree({0.0, 41.0, 4.0, 45.0}));
}

// ---- the plan view -------------------------------------------------------

using Attributes = std::map<std::string, std::string>;

// The start tags of `svg` with their attributes (values as written).
std::vector<std::pair<std::string, Attributes>> StartTags(const std::string& svg)
{
    static const std::regex tag(R"(<([a-zA-Z]+)((?:\s+[a-zA-Z0-9:-]+="[^"]*")*)\s*/?>)");
    static const std::regex attribute(R"(([a-zA-Z0-9:-]+)="([^"]*)\")");
    std::vector<std::pair<std::string, Attributes>> tags;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
        Attributes attributes;
        const std::string list = (*it)[2];
        for (auto a = std::sregex_iterator(list.begin(), list.end(), attribute);
             a != std::sregex_iterator(); ++a)
            attributes[(*a)[1]] = (*a)[2];
        tags.emplace_back((*it)[1], attributes);
    }
    return tags;
}

std::vector<Attributes> OfClass(const std::string& svg, const std::string& name)
{
    std::vector<Attributes> found;
    for (const auto& [tag, attributes] : StartTags(svg)) {
        const auto it = attributes.find("class");
        if (it != attributes.end() && it->second == name) found.push_back(attributes);
    }
    return found;
}

std::string Svg(const PlanModel& model)
{
    std::string out;
    WritePlanSvg(model, PlanEmbedding::File, out);
    return out;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

PlanModel SmallSurvey()
{
    PlanModel model;
    model.stations.push_back(Station("A", 1000.0, 2000.0));
    model.stations.push_back(Station("B", 1050.0, 1980.0));
    model.stations.push_back(Station("C", 0.0, 0.0, false));
    model.points.push_back(Point("A", "P1", "KERB", 1020.0, 2030.0));
    model.points.push_back(Point("A", "P2", "TRE", 980.0, 1990.0));
    model.points.push_back(Point("B", "P3", "KERB", 1060.0, 1960.0));
    model.points.push_back(Point("C", "P4", "TRE", 0.0, 0.0, false));
    return model;
}

TEST(PlanViewTest, MarkersSitWhereTheirCoordinatesMapTo)
{
    const PlanModel model = SmallSurvey();
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    const std::vector<Attributes> points = OfClass(svg, "point");
    ASSERT_EQ(points.size(), 3u);  // P4's station has no coordinates
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].at("data-name"), model.points[i].name);
        EXPECT_NEAR(std::stod(points[i].at("x")), mapping.X(model.points[i].at.easting), 0.005);
        EXPECT_NEAR(std::stod(points[i].at("y")), mapping.Y(model.points[i].at.northing), 0.005);
    }
    const std::vector<Attributes> stations = OfClass(svg, "station");
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[1].at("data-name"), "B");
    EXPECT_NEAR(std::stod(stations[1].at("x")), mapping.X(1050.0), 0.005);
    EXPECT_NEAR(std::stod(stations[1].at("y")), mapping.Y(1980.0), 0.005);
    EXPECT_EQ(svg.find("transform"), std::string::npos);
    // The root carries the mapping for tools.
    const Attributes root = StartTags(svg).front().second;
    EXPECT_DOUBLE_EQ(std::stod(root.at("data-scale")), mapping.scale);
    EXPECT_DOUBLE_EQ(std::stod(root.at("data-easting0")), mapping.easting0);
    EXPECT_DOUBLE_EQ(std::stod(root.at("data-northing0")), mapping.northing0);
}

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

TEST(PlanViewTest, BacksightsAreDrawnApartFromSights)
{
    PlanModel model = SmallSurvey();
    model.points[1].backsight = true;
    const std::string svg = Svg(model);
    const std::size_t sights = svg.find("class=\"sights\"");
    const std::size_t backsights = svg.find("class=\"backsights\"");
    ASSERT_NE(backsights, std::string::npos);
    const std::string inBacksights = svg.substr(backsights, svg.find("</g>", backsights) - backsights);
    const std::string inSights = svg.substr(sights, svg.find("</g>", sights) - sights);
    EXPECT_EQ(Count(inBacksights, "<line"), 1u);
    EXPECT_EQ(Count(inSights, "<line"), 2u);
    EXPECT_NE(inBacksights.find("stroke-dasharray"), std::string::npos);
}

TEST(PlanViewTest, TraverseLegsAreLegsAndTheClosingErrorSitsBesideItsStation)
{
    // A observes B (a station) as a backsight and as a sight: both are legs.
    PlanModel model = SmallSurvey();
    model.points.push_back(Point("A", "B", "FS", 1050.0, 1980.0));
    model.points.push_back(Point("B", "A", "BS", 1000.0, 2000.0));
    model.points.back().backsight = true;
    model.closures.push_back({"B", "misclosure 6 mm, 1:92000 (from A)"});
    model.closures.push_back({"B", "angular misclosure +1.1 mgon"});
    const std::string svg = Svg(model);
    const auto group = [&svg](const std::string& name) {
        const std::size_t at = svg.find("class=\"" + name + "\"");
        return at == std::string::npos ? std::string() : svg.substr(at, svg.find("</g>", at) - at);
    };
    EXPECT_EQ(Count(group("legs"), "<line"), 2u);
    EXPECT_EQ(Count(group("sights"), "<line"), 3u);   // P1, P2, P3 only
    EXPECT_EQ(Count(group("backsights"), "<line"), 0u);
    const PlanMapping mapping = FitPlan(model);
    const std::vector<Attributes> texts = [&] {
        std::vector<Attributes> found;
        const std::string closures = group("closures");
        for (const auto& [tag, attributes] : StartTags(closures))
            if (tag == "text") found.push_back(attributes);
        return found;
    }();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(std::stod(texts[0].at("x")), mapping.X(1050.0) + 8.0, 0.01);
    EXPECT_NEAR(std::stod(texts[0].at("y")), mapping.Y(1980.0) + 20.0, 0.01);
    EXPECT_GT(std::stod(texts[1].at("y")), std::stod(texts[0].at("y")));  // the next below
    EXPECT_NE(group("closures").find(">misclosure 6 mm, 1:92000 (from A)</text>"), std::string::npos);
}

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

TEST(PlanViewTest, AssumedCoordinatesAreNamedInTheTitle)
{
    PlanModel model = SmallSurvey();
    EXPECT_EQ(Svg(model).find("Coordinates assumed"), std::string::npos);
    model.coordinatesAssumed = true;
    EXPECT_NE(Svg(model).find("Coordinates assumed: first station at 0,0, orientation 0"),
              std::string::npos);
}

TEST(PlanViewTest, LongTitleEndsInAnEllipsisWithinThePicture)
{
    PlanModel model = SmallSurvey();
    model.title = std::string(200, 'x');
    const std::string svg = Svg(model);
    // "Plan view of " and 76 of the x, then the ellipsis: 90 characters.
    EXPECT_NE(svg.find(">Plan view of " + std::string(76, 'x') + "\xE2\x80\xA6</text>"),
              std::string::npos);
}

TEST(PlanViewTest, NothingLocatedSaysSo)
{
    PlanModel model;
    model.points.push_back(Point("A", "1", "", 0.0, 0.0, false));
    const std::string svg = Svg(model);
    EXPECT_NE(svg.find("No station or point has coordinates"), std::string::npos);
    EXPECT_TRUE(OfClass(svg, "point").empty());
}

// `count` points on a ring of 60 units around 0,0 and one far out: spaced
// out for a few, crowded for many.
PlanModel Ring(int count, int codes)
{
    PlanModel model;
    model.stations.push_back(Station("S", 0.0, 0.0));
    model.points.push_back(Point("S", "far", "", 100.0, 100.0));
    for (int i = 0; i < count; ++i) {
        const double angle = 6.283185307179586 * i / count;
        const std::string name = "P" + std::to_string(i);
        const std::string code = "C" + std::to_string(i % codes);
        model.points.push_back(Point("S", name.c_str(), code.c_str(), 60.0 * std::cos(angle),
                                     60.0 * std::sin(angle)));
    }
    return model;
}

struct Box {
    double left, top, right, bottom;
};

// The boxes of the labels, at 0.6 em a character (the labels' monospace).
std::vector<Box> LabelBoxes(const std::string& svg)
{
    std::vector<Box> boxes;
    static const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-size="([0-9.]+)"[^>]*>([^<]*)</text>)re");
    const std::size_t labels = svg.find("class=\"labels\"");
    const std::string part = svg.substr(labels, svg.find("</g>", labels) - labels);
    for (auto it = std::sregex_iterator(part.begin(), part.end(), text); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), size = std::stod((*it)[3]);
        const double width = 0.6 * size * static_cast<double>((*it)[4].length());
        boxes.push_back({x, y - 0.8 * size, x + width, y + 0.25 * size});
    }
    return boxes;
}

TEST(PlanViewTest, CrowdedLabelsNeverOverlap)
{
    const std::string svg = Svg(Ring(300, 5));
    const std::vector<Box> boxes = LabelBoxes(svg);
    ASSERT_GT(boxes.size(), 10u);
    EXPECT_LT(boxes.size(), 302u);  // some are left out ...
    EXPECT_NE(svg.find("labels left out where crowded"), std::string::npos);  // ... and it says so
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const bool apart = boxes[i].right <= boxes[j].left || boxes[j].right <= boxes[i].left ||
                               boxes[i].bottom <= boxes[j].top || boxes[j].bottom <= boxes[i].top;
            ASSERT_TRUE(apart) << "labels " << i << " and " << j << " overlap";
        }
    // Every point keeps its marker, labelled or not.
    EXPECT_EQ(OfClass(svg, "point").size(), 301u);
}

TEST(PlanViewTest, StationsKeepTheirNamesAmongCrowdedPoints)
{
    PlanModel model;
    model.stations.push_back(Station("S7", 0.0, 0.0));
    model.points.push_back(Point("S7", "far", "", 100.0, 100.0));
    for (int i = 0; i < 400; ++i) {
        const std::string name = "P" + std::to_string(i);
        model.points.push_back(Point("S7", name.c_str(), "", (i % 20) * 0.5 - 5.0, (i / 20) * 0.5 - 5.0));
    }
    const std::string svg = Svg(model);
    const std::size_t labels = svg.find("class=\"labels\"");
    EXPECT_NE(svg.find("font-weight=\"bold\">S7</text>", labels), std::string::npos);
}

TEST(PlanViewTest, SpacedLabelsAreAllShown)
{
    PlanModel model = SmallSurvey();
    const std::string svg = Svg(model);
    EXPECT_EQ(LabelBoxes(svg).size(), 5u);  // two stations and three points
    EXPECT_EQ(svg.find("left out"), std::string::npos);
}

TEST(PlanViewTest, ATargetReadInBothFacesHasOneLabel)
{
    PlanModel model = SmallSurvey();
    const std::size_t before = LabelBoxes(Svg(model)).size();
    PlanPoint again = model.points.back();
    again.at.easting += 0.001;  // the face-2 pointing lands a millimetre away
    model.points.push_back(again);
    EXPECT_EQ(LabelBoxes(Svg(model)).size(), before);
}

TEST(PlanViewTest, NoLabelIsWrittenAcrossAMisclosure)
{
    // A point just below and right of station B, where its misclosure's
    // text goes: its name must be placed elsewhere.
    PlanModel model = SmallSurvey();
    model.points.push_back(Point("A", "B", "FS", 1050.0, 1980.0));
    model.points.push_back(Point("B", "NEAR", "KERB", 1050.5, 1979.0));
    model.closures.push_back({"B", "misclosure 6 mm, 1:92000 (from A)"});
    const std::string svg = Svg(model);
    const std::size_t at = svg.find("class=\"closures\"");
    ASSERT_NE(at, std::string::npos);
    const std::string closures = svg.substr(at, svg.find("</g>", at) - at);
    std::vector<Box> texts;
    for (const auto& [tag, attributes] : StartTags(closures))
        if (tag == "text") {
            const double x = std::stod(attributes.at("x")), y = std::stod(attributes.at("y"));
            texts.push_back({x, y - 0.8 * 10.0, x + 0.6 * 10.0 * 33, y + 0.25 * 10.0});
        }
    ASSERT_EQ(texts.size(), 1u);
    for (const Box& label : LabelBoxes(svg)) {
        const bool apart = label.right <= texts[0].left || label.left >= texts[0].right ||
                           label.bottom <= texts[0].top || label.top >= texts[0].bottom;
        EXPECT_TRUE(apart) << label.left << "," << label.top;
    }
}

TEST(PlanViewTest, SameModelGivesTheSameBytes)
{
    const PlanModel model = Ring(200, 9);
    EXPECT_EQ(Svg(model), Svg(model));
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

TEST(PlanViewTest, ACodeLooksTheSameInTwoJobs)
{
    PlanModel other;
    other.stations.push_back(Station("Z", 0.0, 0.0));
    const char* codes[] = {"A1", "BLDG", "EP", "FENCE", "KERB", "LP", "MH", "WALL"};
    for (int i = 0; i < 8; ++i)
        other.points.push_back(Point("Z", ("Q" + std::to_string(i)).c_str(), codes[i], 10.0 * i, 5.0));
    const auto lookOf = [](const std::string& svg, const std::string& code) {
        for (const Attributes& point : OfClass(svg, "point"))
            if (point.at("data-code") == code) return point.at("href") + " " + point.at("fill");
        return std::string();
    };
    const std::string kerb = lookOf(Svg(SmallSurvey()), "KERB");
    ASSERT_FALSE(kerb.empty());
    EXPECT_EQ(lookOf(Svg(other), "KERB"), kerb);
}

TEST(PlanViewTest, GridValuesSitOnTheirGridLines)
{
    const PlanModel model = SmallSurvey();
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    const std::size_t values = svg.find("class=\"grid-values\"");
    ASSERT_NE(values, std::string::npos);
    const std::string part = svg.substr(values, svg.find("</g>", values) - values);
    static const std::regex text(
        R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" font-size="[0-9.]+"( text-anchor="middle")?>([-0-9.]+)</text>)re");
    int eastings = 0, northings = 0;
    for (auto it = std::sregex_iterator(part.begin(), part.end(), text); it != std::sregex_iterator(); ++it) {
        const double value = std::stod((*it)[4]);
        if ((*it)[3].matched) {
            EXPECT_NEAR(std::stod((*it)[1]), mapping.X(value), 0.005) << "easting " << value;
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

TEST(PlanViewTest, TitleBlockNamesTheJobTheCrsAndTheScale)
{
    PlanModel model = SmallSurvey();
    model.metadata = {{"JOB", "BRIDGE & ROAD"}, {"INS", "R-326N"}, {"", "north bank, day 2"}};
    model.crs = "EPSG:25832";
    const std::string svg = Svg(model);
    const std::size_t block = svg.find("class=\"title-block\"");
    ASSERT_NE(block, std::string::npos);
    const std::string part = svg.substr(block, svg.find("</g>", block) - block);
    EXPECT_NE(part.find(">JOB: BRIDGE &amp; ROAD</text>"), std::string::npos);
    EXPECT_NE(part.find(">INS: R-326N</text>"), std::string::npos);
    EXPECT_NE(part.find(">north bank, day 2</text>"), std::string::npos);  // free text, no key
    EXPECT_NE(part.find(">CRS: EPSG:25832</text>"), std::string::npos);
    EXPECT_NE(part.find(">Scale 1:500 on A4 landscape</text>"), std::string::npos);
    EXPECT_NE(part.find(">Grid interval 20 m</text>"), std::string::npos);
    EXPECT_NE(Svg(SmallSurvey()).find(">CRS: not given</text>"), std::string::npos);
}

TEST(PlanViewTest, StationTrianglesNeverOverlap)
{
    PlanModel model;
    // Forty stations a metre apart along a line 400 m long: most would
    // overlap their neighbours.
    for (int i = 0; i < 40; ++i)
        model.stations.push_back(Station(("S" + std::to_string(i)).c_str(), i * 1.0, 0.0));
    model.stations.push_back(Station("FAR", 400.0, 0.0));
    const std::string svg = Svg(model);
    std::vector<Attributes> triangles, dots;
    for (const Attributes& station : OfClass(svg, "station"))
        (station.at("href") == "#st" ? triangles : dots).push_back(station);
    ASSERT_GE(triangles.size(), 2u);
    EXPECT_EQ(triangles.front().at("data-name"), "S0");  // the first keeps its triangle
    const auto apart = [](const Attributes& a, const Attributes& b, double reach) {
        return std::abs(std::stod(a.at("x")) - std::stod(b.at("x"))) >= reach ||
               std::abs(std::stod(a.at("y")) - std::stod(b.at("y"))) >= reach;
    };
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (std::size_t j = i + 1; j < triangles.size(); ++j)
            EXPECT_TRUE(apart(triangles[i], triangles[j], 18.0));
    for (const Attributes& dot : dots)
        for (const Attributes& triangle : triangles) EXPECT_TRUE(apart(dot, triangle, 11.0));
    EXPECT_FALSE(dots.empty());
    const std::size_t hidden = 41 - triangles.size() - dots.size();
    ASSERT_GT(hidden, 0u);
    EXPECT_NE(svg.find(Counted(hidden, "station") + " under others"), std::string::npos);
}

// A large job: `count` marks on a ring of 60 units around 0,0, codes C0 to
// C(codes - 1), from station S (index 0).
struct LargeJob {
    MarkStore store;
    PlanModel model;
};

void FillLargeJob(LargeJob& job, int count, int codes)
{
    job.model.stations.push_back(Station("S", 0.0, 0.0));
    for (int c = 0; c < codes; ++c) job.model.markCodes.push_back("C" + std::to_string(c));
    for (int i = 0; i < count; ++i) {
        PlanMark mark;
        const double angle = 6.283185307179586 * i / count;
        mark.easting = 60.0 * std::cos(angle);
        mark.northing = 60.0 * std::sin(angle);
        mark.code = static_cast<std::uint32_t>(i % codes);
        std::snprintf(mark.name, sizeof mark.name, "P%d", i);
        job.store.Add(mark);
        job.model.markExtent.Include(mark.easting, mark.northing);
    }
    job.model.marks = &job.store;
    job.model.recordCount = static_cast<std::size_t>(count) + 2;
    job.model.unlocatedCount = 2;
}

TEST(PlanViewTest, LargeJobIsDrawnInCellsOnePathPerCode)
{
    LargeJob job;
    FillLargeJob(job, 20000, 3);
    job.model.stations[0].backsights = {"P5000"};
    const std::string svg = Svg(job.model);
    // Only the backsight keeps a marker of its own, and its sight. (The
    // cells' long paths are too much for the regular expressions of OfClass.)
    EXPECT_EQ(Count(svg, "class=\"point\""), 1u);
    EXPECT_NE(svg.find("class=\"point\" data-name=\"P5000\""), std::string::npos);
    const std::size_t backsights = svg.find("class=\"backsights\"");
    EXPECT_EQ(Count(svg.substr(backsights, svg.find("</g>", backsights) - backsights), "<line"), 1u);
    EXPECT_EQ(svg.find("class=\"sights\""), std::string::npos);
    const std::size_t cells = svg.find("class=\"point-cells\"");
    ASSERT_NE(cells, std::string::npos);
    const std::string part = svg.substr(cells, svg.find("</g>", cells) - cells);
    EXPECT_EQ(Count(part, "<path"), 3u);
    EXPECT_NE(part.find("data-code=\"C1\""), std::string::npos);
    // Every mark is counted with its code; no point has a label.
    EXPECT_NE(svg.find(">C0 (6667)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">C2 (6666)</text>"), std::string::npos);
    EXPECT_NE(svg.find("20000 points, 1 station drawn"), std::string::npos);
    EXPECT_NE(svg.find("2 points without coordinates"), std::string::npos);
    EXPECT_EQ(LabelBoxes(svg).size(), 1u);  // the station's name
    // A ring 120 units across at 1:1,000 is some 1,500 picture units
    // round: a marker a cell, far fewer than the marks.
    EXPECT_LT(Count(part, "Z"), 3000u);
}

// ---- the report page ------------------------------------------------------

std::string Page(const PlanModel& model)
{
    std::string out;
    WriteHtmlReport(model, out);
    return out;
}

TEST(HtmlReportTest, HeaderNamesTheJob)
{
    PlanModel model = SmallSurvey();
    model.metadata = {{"JOB", "BRIDGE & ROAD"}, {"", "north bank"}};
    const std::string page = Page(model);
    const std::size_t job = page.find("<ul class=\"job\">");
    ASSERT_NE(job, std::string::npos);
    EXPECT_LT(job, page.find("<section"));
    EXPECT_NE(page.find("<li>JOB: BRIDGE &amp; ROAD</li>", job), std::string::npos);
    EXPECT_NE(page.find("<li>north bank</li>", job), std::string::npos);
    EXPECT_EQ(Page(SmallSurvey()).find("class=\"job\""), std::string::npos);
}

TEST(HtmlReportTest, StationTableShowsWhatIsKnown)
{
    PlanModel model = SmallSurvey();
    model.stations[0].survey.orientation = {true, 399.98766};
    model.stations[0].survey.orientationSd = {true, 0.00123};
    model.stations[0].survey.backsightCount = 2;
    model.stations[0].backsights = {"P1", "B&C"};
    model.stations[0].survey.maxResidualMm = {true, 3.26};
    model.stations[0].survey.source = "control";
    const std::string page = Page(model);
    const std::size_t table = page.find("<table id=\"stations\">");
    ASSERT_NE(table, std::string::npos);
    const std::string stations = page.substr(table, page.find("</table>", table) - table);
    EXPECT_EQ(Count(stations, "<tr data-name="), 3u);
    EXPECT_NE(stations.find("<td>A</td><td>TP</td><td class=\"n\">1000.0000</td>"
                            "<td class=\"n\">2000.0000</td><td class=\"n\">10.0000</td>"
                            "<td class=\"n\">399.9877</td><td class=\"n\">0.0012</td>"
                            "<td>2: P1, B&amp;C</td><td class=\"n\">3.3</td><td>control</td>"),
              std::string::npos);
    // Station C has no coordinates: blank cells, not zeros.
    EXPECT_NE(stations.find("<td>C</td><td>TP</td><td class=\"n unknown\"></td>"), std::string::npos);
}

TEST(HtmlReportTest, DiagnosticsAreListedEscaped)
{
    PlanModel model = SmallSurvey();
    EXPECT_NE(Page(model).find("<p id=\"diagnostics\">No findings.</p>"), std::string::npos);
    model.diagnostics = {"a.txt:7: warning: RTD:<abc> is not a number"};
    EXPECT_NE(Page(model).find("<li>a.txt:7: warning: RTD:&lt;abc&gt; is not a number</li>"),
              std::string::npos);
}

TEST(HtmlReportTest, MisclosuresAndChecksHaveTheirOwnSection)
{
    PlanModel model = SmallSurvey();
    EXPECT_NE(Page(model).find("<h2>Misclosures and checks</h2>\n<ul id=\"closures\" class=\"diagnostics\">\n"
                               "<li>No misclosure measured; no check warned.</li>"),
              std::string::npos);
    model.closures = {{"B\xe9", "misclosure 6 mm, 1:92000 (from A)"}};
    model.checks = {"a.txt:9: warning: backsight 'R<1>' from station 'A': orientation +9.0 mgon"};
    const std::string page = Page(model);
    const std::size_t section = page.find("<ul id=\"closures\"");
    ASSERT_NE(section, std::string::npos);
    EXPECT_EQ(page.substr(section, page.find("</ul>", section) - section),
              "<ul id=\"closures\" class=\"diagnostics\">\n"
              "<li>B\xc3\xa9: misclosure 6 mm, 1:92000 (from A)</li>\n"
              "<li>a.txt:9: warning: backsight 'R&lt;1&gt;' from station 'A': orientation +9.0 mgon</li>\n");
}

struct PagingCase {
    const char* name;
    int records;
    std::size_t pages;  // collapsed pages
    std::size_t rows;   // record rows in all
};
R326_PRINT_ROW_BY_NAME(PagingCase)

const PagingCase kPagingCases[] = {
    {"None", 0, 0, 0},
    {"FewShownOpen", 100, 0, 100},
    {"ManyCollapsed", 101, 1, 101},
    {"OnePageFull", 250, 1, 250},
    {"ThreePages", 501, 3, 501},
};

class RecordPagingTest : public testing::TestWithParam<PagingCase> {};

TEST_P(RecordPagingTest, ManyRecordsAreCollapsedInPages)
{
    PlanModel model;
    for (int i = 0; i < GetParam().records; ++i)
        model.points.push_back(Point("A", "P", "", i, i, false));
    const std::string page = Page(model);
    const std::string records = page.substr(page.find("<div id=\"records\">"));
    EXPECT_EQ(Count(records, "<details>"), GetParam().pages);
    EXPECT_EQ(Count(records, "<tr><td class=\"n\">"), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordPagingTest, testing::ValuesIn(kPagingCases), CaseName());

TEST(HtmlReportTest, PageStandsAlone)
{
    const std::string page = Page(SmallSurvey());
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
    // The only address is the SVG namespace, which nothing fetches.
    EXPECT_EQ(Count(page, "http"), 1u);
    EXPECT_NE(page.find("@page { size: A4"), std::string::npos);
    EXPECT_EQ(Count(page, "<svg"), 1u);
    EXPECT_EQ(OfClass(page, "point").size(), 3u);
}

// ---- the record writer ---------------------------------------------------

ImpPolData Record(const char* station, const char* point)
{
    ImpPolData record{};
    std::snprintf(record.StaName, sizeof record.StaName, "%s", station);
    std::snprintf(record.StaCode, sizeof record.StaCode, "TP");
    std::snprintf(record.PtName, sizeof record.PtName, "%s", point);
    record.HorizDist = 12.5;
    return record;
}

TEST(PlanWriterTest, GathersStationsAndPointsAsTheyArrive)
{
    PlanWriter writer({}, {});
    const PointCoordinates located{true, 1.0, 2.0, 3.0};
    const PointCoordinates unknown{};
    const ImpPolData a1 = Record("A", "1"), a2 = Record("A", "2"), b3 = Record("B", "3"),
                     a4 = Record("A", "4");
    writer.Write({a1, "KERB", located});
    writer.Write({a2, "TRE", located});
    writer.Station({"A", "BM", {true, 10.0, 20.0, 30.0}});
    writer.Write({b3, "", unknown});
    writer.Station({"B", "TP", unknown});
    writer.Station({"X", "", unknown});  // a station without records
    writer.Write({a4, "EP", located});   // A set up a second time
    writer.Station({"A", "BM", {true, 10.0, 20.0, 30.0}});
    writer.MarkBacksight("A", "2");

    const PlanModel& model = writer.Model();
    ASSERT_EQ(model.stations.size(), 4u);
    EXPECT_EQ(model.stations[0].name, "A");
    EXPECT_EQ(model.stations[0].code, "BM");
    EXPECT_TRUE(model.stations[0].mark.known);
    EXPECT_DOUBLE_EQ(model.stations[0].mark.northing, 20.0);
    EXPECT_EQ(model.stations[1].name, "B");
    EXPECT_FALSE(model.stations[1].mark.known);
    EXPECT_EQ(model.stations[2].name, "X");
    EXPECT_EQ(model.stations[3].name, "A");
    EXPECT_EQ(model.stations[3].backsights, std::vector<std::string>{"2"});
    EXPECT_TRUE(model.stations[0].backsights.empty());
    ASSERT_EQ(model.points.size(), 4u);
    EXPECT_EQ(model.points[1].name, "2");
    EXPECT_EQ(model.points[1].code, "TRE");
    EXPECT_TRUE(model.points[1].backsight);
    EXPECT_FALSE(model.points[0].backsight);
    EXPECT_DOUBLE_EQ(model.points[1].at.easting, 1.0);
    EXPECT_DOUBLE_EQ(model.points[1].observation.horizDist, 12.5);
    EXPECT_FALSE(model.points[2].at.known);
    EXPECT_EQ(model.points[3].station, "A");
}

TEST(PlanWriterTest, TheHostAddsWhatTheRecordsDoNotCarry)
{
    PlanWriter writer({}, {});
    const ImpPolData a1 = Record("A", "1"), b2 = Record("B", "2");
    writer.Write({a1, "", {}});
    writer.Station({"A", "BM", {}});
    writer.Write({b2, "", {}});
    writer.Station({"B", "TP", {}});
    PlanStationSurvey survey;
    survey.backsightCount = 3;
    survey.source = "control";
    writer.SetStationSurvey("A", survey);
    writer.SetStationSurvey("C", survey);  // no such station yet: a new one
    writer.SetStationMark(1, {true, 7.0, 8.0, 9.0});
    writer.SetStationMark(3, {true, 1.0, 1.0, 1.0});      // past the stations: left alone
    writer.SetPointCoordinates(0, {true, 4.0, 5.0, 6.0});
    writer.SetPointCoordinates(2, {true, 1.0, 1.0, 1.0});  // past the kept points: left alone

    const PlanModel& model = writer.Model();
    ASSERT_EQ(model.stations.size(), 3u);
    EXPECT_EQ(model.stations[0].survey.backsightCount, 3);
    EXPECT_EQ(model.stations[0].survey.source, "control");
    EXPECT_EQ(model.stations[1].survey.backsightCount, 0);
    EXPECT_EQ(model.stations[2].name, "C");
    EXPECT_EQ(model.stations[2].survey.source, "control");
    EXPECT_FALSE(model.stations[0].mark.known);
    EXPECT_DOUBLE_EQ(model.stations[1].mark.easting, 7.0);
    EXPECT_FALSE(model.stations[2].mark.known);
    ASSERT_EQ(model.points.size(), 2u);
    EXPECT_DOUBLE_EQ(model.points[0].at.height, 6.0);
    EXPECT_FALSE(model.points[1].at.known);
}

std::string ReadBack(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

TEST(PlanWriterTest, FinishWritesThePlanAndThePage)
{
    std::FILE* plot = std::tmpfile();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(report, nullptr);
    PlanWriter writer({plot, "plan.svg"}, {report, "report.html"});
    const ImpPolData record = Record("A", "1");
    writer.Write({record, "KERB", {true, 5.0, 6.0, 7.0}});
    writer.Station({"A", "BM", {true, 0.0, 0.0, 0.0}});
    writer.AddDiagnostic("d.txt:3: warning: a cut block");
    writer.Finish();
    const std::string svg = ReadBack(plot);
    const std::string page = ReadBack(report);
    std::fclose(plot);
    std::fclose(report);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(OfClass(svg, "point").size(), 1u);
    EXPECT_NE(page.find("d.txt:3: warning: a cut block"), std::string::npos);
    EXPECT_NE(page.find("<table id=\"stations\">"), std::string::npos);
}

TEST(PlanWriterTest, OutputThatCannotBeWrittenFailsNamingIt)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    PlanWriter writer({full, "plan.svg"}, {});
    const ImpPolData record = Record("A", "1");
    writer.Write({record, "", {true, 5.0, 6.0, 7.0}});
    try {
        writer.Finish();
        ADD_FAILURE() << "Finish wrote to a full device";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Io);
        EXPECT_NE(failure.message.find("cannot write 'plan.svg'"), std::string::npos);
    }
    std::fclose(full);
}


// ---- a large job ---------------------------------------------------------

TEST(MarkStoreTest, GivesBackEveryMarkInOrderPastItsBuffer)
{
    MarkStore store;
    const std::size_t count = 2 * kMarksInMemory + 5;
    const auto fill = [&store](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            PlanMark mark;
            mark.easting = static_cast<double>(i);
            mark.code = static_cast<std::uint32_t>(i % 7);
            store.Add(mark);
        }
    };
    const auto check = [&store](std::size_t expected) {
        std::size_t next = 0;
        bool inOrder = true;
        store.Visit([&](const PlanMark& mark) {
            inOrder = inOrder && mark.easting == static_cast<double>(next) && mark.code == next % 7;
            ++next;
        });
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(next, expected);
    };
    fill(0, count);
    EXPECT_EQ(store.Count(), count);
    check(count);
    check(count);  // a second visit sees the same
    fill(count, count + kMarksInMemory);  // adding after a visit goes on at the end
    check(count + kMarksInMemory);
}

TEST(PlanWriterTest, LargeJobKeepsTheFirstRecordsAndDrawsEveryPoint)
{
    std::FILE* plot = std::tmpfile();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(report, nullptr);
    PlanWriter writer({plot, "plan.svg"}, {report, "report.html"});
    const std::size_t count = kKeptRecords + 5;
    for (std::size_t i = 0; i < count; ++i) {
        const ImpPolData record = Record("A", ("P" + std::to_string(i)).c_str());
        writer.Write({record, i % 2 == 0 ? "KERB" : "TRE",
                      {true, static_cast<double>(i % 100), static_cast<double>(i / 100), 1.0}});
    }
    writer.Station({"A", "BM", {true, 50.0, 50.0, 0.0}});
    const std::string late = "P" + std::to_string(kKeptRecords + 2);  // past the kept records
    writer.MarkBacksight("A", late);
    EXPECT_EQ(writer.Model().points.size(), kKeptRecords);
    writer.Finish();
    const std::string svg = ReadBack(plot);
    const std::string page = ReadBack(report);
    std::fclose(plot);
    std::fclose(report);
    EXPECT_NE(svg.find(Counted(count, "point") + ", 1 station drawn"), std::string::npos);
    EXPECT_EQ(Count(svg, "class=\"point\""), 1u);
    EXPECT_NE(svg.find("class=\"point\" data-name=\"" + late + "\""), std::string::npos);
    EXPECT_NE(svg.find(">KERB (5003)</text>"), std::string::npos);
    EXPECT_EQ(Count(page, "<tr><td class=\"n\">"), kKeptRecords);
    EXPECT_NE(page.find("Records 1 to 10,000 of 10,005; the full list is in the record output."),
              std::string::npos);
    EXPECT_NE(page.find("1 stations, 10,005 points, 10,005 with coordinates."), std::string::npos);
}

TEST(HtmlReportTest, ManyStationsAreListedUpToTheirLimit)
{
    PlanModel model;
    for (std::size_t i = 0; i <= kStationsListed; ++i)
        model.stations.push_back(Station(("S" + std::to_string(i)).c_str(), 0.0, 0.0));
    const std::string page = Page(model);
    EXPECT_EQ(Count(page, "<tr data-name="), kStationsListed);
    EXPECT_NE(page.find("Stations 1 to 1,000 of 1,001; the station report lists every station."),
              std::string::npos);
}

// ---- the adjustment -------------------------------------------------------

AdjustedPoint Adjusted(const char* name, PointRole role, double easting, double northing,
                       double semiMajor, double semiMinor, double bearing)
{
    AdjustedPoint point;
    point.name = name;
    point.role = role;
    point.hasHeight = true;
    point.easting = easting;
    point.northing = northing;
    point.height = 10.0;
    point.sdEasting = semiMinor;
    point.sdNorthing = semiMajor;
    point.sdHeight = 0.0015;
    point.ellipse = {semiMajor, semiMinor, bearing};
    return point;
}

// SmallSurvey adjusted: A held fixed, B a network station, P1 a side shot
// with the largest ellipse (3 x 1 mm, its major axis north).
PlanModel AdjustedSurvey()
{
    PlanModel model = SmallSurvey();
    PlanAdjustment& a = model.adjustment;
    a.done = true;
    a.pointBlocks = 4;
    a.setups = 3;
    a.iterations = 2;
    a.horizontal = {6, 3, 3, 0, 9.5, 1.78, 0.22, 9.35, true, false};
    a.vertical = {2, 2, 0, 0, 0.0, std::nan(""), 0.0, 0.0, false, false};
    a.points = {Adjusted("A", PointRole::Fixed, 1000.0, 2000.0, 0.0, 0.0, 0.0),
                Adjusted("B", PointRole::Network, 1050.0, 1980.0, 0.002, 0.001, 50.0),
                Adjusted("P1", PointRole::SideShot, 1020.0, 2030.0, 0.003, 0.001, 0.0)};
    a.flagged = {"a.txt:9: warning: point 'P<3>' from 'B': distance residual 98.9 mm"};
    return model;
}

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
    model.adjustment.points[1].ellipse.semiMajor = c.semiMajor / 2.0;
    model.adjustment.points[2].ellipse.semiMajor = c.semiMajor;
    EXPECT_DOUBLE_EQ(EllipseExaggeration(model, c.scale), c.factor);
    const double drawn = c.semiMajor * c.factor * c.scale;
    EXPECT_LE(drawn, kEllipseLargestDrawn * (1.0 + 1e-12));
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
    EXPECT_EQ(EllipseExaggeration(AdjustedSurvey(), 0.0), 0.0);
}

// "M x,y A ..." : the path's first point.
std::pair<double, double> PathStart(const std::string& d)
{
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
    const Expected kExpected[] = {{"B", 1050.0, 1980.0, 0.002, 50.0, " -45.00 1 0 "},
                                  {"P1", 1020.0, 2030.0, 0.003, 0.0, " -90.00 1 0 "}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Expected& e = kExpected[i];
        EXPECT_EQ(ellipses[i].at("data-name"), e.name);
        // The path starts at the end of the semi-major axis along its bearing.
        const double radians = e.bearingGon * 3.141592653589793 / 200.0;
        const auto [x, y] = PathStart(ellipses[i].at("d"));
        EXPECT_NEAR(x, mapping.X(e.easting) + e.semiMajor * units * std::sin(radians), 0.006);
        EXPECT_NEAR(y, mapping.Y(e.northing) - e.semiMajor * units * std::cos(radians), 0.006);
        EXPECT_NE(ellipses[i].at("d").find(e.rotation), std::string::npos) << ellipses[i].at("d");
    }
    EXPECT_EQ(svg.find("transform"), std::string::npos);
    // The factor with thousands separators: 5,000.
    std::string grouped = std::to_string(static_cast<long>(factor));
    for (std::size_t at = grouped.size(); at > 3; at -= 3) grouped.insert(at - 3, ",");
    EXPECT_NE(svg.find(">Error ellipse 1σ × " + grouped + "<"), std::string::npos) << grouped;
    const std::vector<Attributes> bar = OfClass(svg, "ellipse-scale");
    ASSERT_EQ(bar.size(), 1u);
    const double mm = std::stod(bar[0].at("data-length-mm"));
    EXPECT_NEAR(std::stod(bar[0].at("x2")) - std::stod(bar[0].at("x1")), mm / 1000.0 * units, 0.01);
    EXPECT_NE(svg.find(">" + bar[0].at("data-length-mm") + " mm of ellipse<"), std::string::npos);
    // Without an adjustment nothing of it is drawn.
    EXPECT_EQ(Svg(SmallSurvey()).find("llipse"), std::string::npos);
}

TEST(HtmlReportTest, AdjustmentHasItsSectionBeforeTheDiagnostics)
{
    EXPECT_EQ(Page(SmallSurvey()).find("id=\"adjustment\""), std::string::npos);
    const std::string page = Page(AdjustedSurvey());
    const std::size_t section = page.find("<section id=\"adjustment\">");
    ASSERT_NE(section, std::string::npos);
    EXPECT_LT(page.find("id=\"closures\""), section);
    EXPECT_LT(section, page.find("<h2>Diagnostics</h2>"));
    const std::string text = page.substr(section, page.find("</section>", section) - section);
    EXPECT_NE(text.find("direction 1.0 mgon, distance 3.0 mm + 2.0 ppm, zenith angle 1.5 mgon; "
                        "heights without curvature. 4 point blocks from 3 setups, 2 iterations."),
              std::string::npos);
    EXPECT_NE(text.find("<tr data-network=\"horizontal\"><td>horizontal</td><td class=\"n\">6</td>"
                        "<td class=\"n\">3</td><td class=\"n\">3</td><td class=\"n\">1.78</td>"
                        "<td class=\"n\">9.50</td><td>0.22 to 9.35</td><td>failed</td></tr>"),
              std::string::npos);
    EXPECT_NE(text.find("<td>no redundancy</td>"), std::string::npos);
    EXPECT_NE(text.find("Largest error ellipse (1σ): 3.0 × 1.0 mm at P1, bearing 0.0 gon"),
              std::string::npos);
    EXPECT_NE(text.find("<li>a.txt:9: warning: point 'P&lt;3&gt;' from 'B': distance residual"),
              std::string::npos);
    EXPECT_NE(text.find("<tr data-name=\"B\"><td>B</td><td>network</td><td class=\"n\">1050.0000</td>"
                        "<td class=\"n\">1980.0000</td><td class=\"n\">10.0000</td>"
                        "<td class=\"n\">1.0</td><td class=\"n\">2.0</td><td class=\"n\">1.5</td>"
                        "<td class=\"n\">2.0</td><td class=\"n\">1.0</td><td class=\"n\">50.0</td></tr>"),
              std::string::npos);
    EXPECT_EQ(Count(text, "<tr data-name="), 3u);
}

}  // namespace

}  // namespace r326
