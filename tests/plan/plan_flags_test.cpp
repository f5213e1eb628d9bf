// The observations the adjustment flagged: which record each is, drawn in
// the warning colour with its line on the plan, marked in the report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/html_report.h"
#include "plan/plan_flags.h"
#include "plan/plan_sheet.h"
#include "tests/case_name.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

// P1 is observed from A twice; "P\xE9" is Latin-1, "P\xC3\xA9" its UTF-8.
PlanModel Observed()
{
    // The order of the points matters: the table below expects their indices, with P1 from A at 0
    // and 2, P2 at 1 and the Latin-1 name at 3. New points belong at the end, or the expected
    // indices must change with them.
    PlanModel model;
    model.stations.push_back(Station("A", 1000.0, 2000.0));
    model.points.push_back(Point("A", "P1", "KERB", 1020.0, 2030.0));
    model.points.push_back(Point("A", "P2", "TRE", 980.0, 1990.0));
    model.points.push_back(Point("A", "P1", "KERB", 1020.0, 2030.0));
    model.points.push_back(Point("A", "P\xE9", "TRE", 1010.0, 1970.0));
    return model;
}

// A flag's fourth value counts from 0 among the records with the same station and point. So {"A",
// "P1", 21, 1} means the second P1 from A, index 2, and an occurrence of 2 finds nothing because
// there are only two. The third value is the line in the download, the last the download's name.
struct FlaggedCase {
    const char* name;
    // Results keep the order of this list, not that of the points: P2 before P1 gives indices 1,
    // 0.
    std::vector<PlanFlag> flags;
    std::vector<std::size_t> points;  // the indices found, in flag order
    std::vector<long> lines;
};
R326_PRINT_ROW_BY_NAME(FlaggedCase)

const FlaggedCase kFlaggedCases[] = {
    {"FirstObservation", {{"A", "P1", 9, 0, ""}}, {0}, {9}},
    {"SecondObservationOfThePair", {{"A", "P1", 21, 1, ""}}, {2}, {21}},
    {"NoThirdObservation", {{"A", "P1", 30, 2, ""}}, {}, {}},
    {"OtherStationNotFound", {{"B", "P1", 9, 0, ""}}, {}, {}},
    {"Latin1NameMatchesItsUtf8", {{"A", "P\xC3\xA9", 27, 0, ""}}, {3}, {27}},
    {"TwoFlagsOfOneObservationGiveOne", {{"A", "P2", 15, 0, ""}, {"A", "P2", 15, 0, ""}}, {1}, {15}},
    {"WorstFirstKept", {{"A", "P2", 15, 0, ""}, {"A", "P1", 9, 0, ""}}, {1, 0}, {15, 9}},
};

class FlaggedPointsTest : public testing::TestWithParam<FlaggedCase> {};

TEST_P(FlaggedPointsTest, AreTheFlagsOccurrenceOfItsStationAndPoint)
{
    PlanModel model = Observed();
    // Observed() fills in only stations and points, so the adjustment is set up by hand here.
    model.adjustment.done = true;
    model.adjustment.flags = GetParam().flags;
    std::vector<std::size_t> points;
    std::vector<long> lines;
    // An unmatched flag yields no entry at all, so both vectors stay empty for it.
    for (const FlaggedPoint& found : FlaggedPoints(model)) {
        points.push_back(found.point);
        lines.push_back(found.line);
    }
    EXPECT_EQ(points, GetParam().points);
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlaggedPointsTest, testing::ValuesIn(kFlaggedCases), CaseName());

TEST(PlanFlagTest, LineTextNamesTheDownloadOfAJobOfSeveral)
{
    // An empty download name leaves out the "of ..." part.
    EXPECT_EQ(FlagLineText({"A", "P1", 9, 0, ""}), "line 9");
    EXPECT_EQ(FlagLineText({"A", "P1", 122, 0, "day1.txt"}), "line 122 of day1.txt");
}

TEST(PlanViewTest, AFlagOfAJobOfSeveralDownloadsNamesItsDownload)
{
    PlanModel model = AdjustedSurvey();
    // The same flag goes through both outputs, the plan and the report, which must word it alike.
    model.adjustment.flags = {{"B", "P3", 9, 0, "day2.txt"}};
    const std::string svg = Svg(model);
    EXPECT_NE(svg.find(">line 9 of day2.txt</text>"), std::string::npos);
    std::string page;
    WriteHtmlReport(model, page);
    // The closing row tag ties the text to the last cell of its row.
    EXPECT_NE(page.find("<td>line 9 of day2.txt</td></tr>"), std::string::npos);
}

TEST(PlanViewTest, AFlaggedObservationIsDrawnInTheWarningColourWithItsLine)
{
    PlanModel model = AdjustedSurvey();
    // The unflagged plan comes first, to show that the class and the legend entry appear only
    // because of the flag.
    const std::string plain = Svg(model);
    EXPECT_EQ(plain.find("flagged"), std::string::npos);
    EXPECT_EQ(plain.find("Flagged (line N)"), std::string::npos);

    model.adjustment.flags = {{"B", "P3", 9, 0, ""}};
    const std::string svg = Svg(model);
    const PlanMapping mapping = FitPlan(model);
    std::vector<std::string> tags;
    for (const auto& [tag, attributes] : StartTags(svg)) {
        const auto it = attributes.find("class");
        // Compares the whole class value, so just the elements drawn for the flag itself are
        // collected, in the order they stand in the SVG.
        if (it == attributes.end() || it->second != "flagged") continue;
        tags.push_back(tag);
        EXPECT_EQ(attributes.at("data-line"), "9");
        // These branches check nothing when their element is absent; the comparison of the tags
        // after the loop is what proves that both ran.
        if (tag == "line") {
            // From station B to point P3.
            EXPECT_NEAR(std::stod(attributes.at("x1")), mapping.X(1050.0), 0.01);
            EXPECT_NEAR(std::stod(attributes.at("y1")), mapping.Y(1980.0), 0.01);
            EXPECT_NEAR(std::stod(attributes.at("x2")), mapping.X(1060.0), 0.01);
            EXPECT_NEAR(std::stod(attributes.at("y2")), mapping.Y(1960.0), 0.01);
            EXPECT_EQ(attributes.at("stroke"), kWarningColour);
        }
        if (tag == "circle") {
            EXPECT_NEAR(std::stod(attributes.at("cx")), mapping.X(1060.0), 0.01);
            EXPECT_NEAR(std::stod(attributes.at("cy")), mapping.Y(1960.0), 0.01);
            EXPECT_EQ(attributes.at("stroke"), kWarningColour);
        }
    }
    // Exactly one of each, in drawing order; a second ring or a missing line fails here.
    EXPECT_EQ(tags, (std::vector<std::string>{"line", "circle", "text"}));
    EXPECT_NE(svg.find(">line 9</text>"), std::string::npos);
    EXPECT_NE(svg.find(">Flagged (line N)</text>"), std::string::npos);
    // The point keeps its name beside the ring.
    EXPECT_NE(svg.find(">P3</text>"), std::string::npos);
}

TEST(HtmlReportTest, FlaggedRecordIsMarkedWithItsLine)
{
    PlanModel model = AdjustedSurvey();
    std::string page;
    WriteHtmlReport(model, page);
    EXPECT_EQ(page.find("<th>Flagged</th>"), std::string::npos);
    EXPECT_EQ(page.find("<tr class=\"flagged\""), std::string::npos);

    model.adjustment.flags = {{"B", "P3", 9, 0, ""}};
    // Empties the string so that the searches below can hit only the second report.
    page.clear();
    WriteHtmlReport(model, page);
    EXPECT_NE(page.find("<th>Flagged</th>"), std::string::npos);
    // The third record, P3 from B, and it alone.
    const std::size_t row = page.find("<tr class=\"flagged\" data-line=\"9\"><td class=\"n\">3</td>");
    // Must stop the test here: the next search starts at row + 1, and npos + 1 wraps round to 0.
    ASSERT_NE(row, std::string::npos);
    // Starting one past the match keeps the search from finding the same row again.
    EXPECT_EQ(page.find("<tr class=\"flagged\"", row + 1), std::string::npos);
    EXPECT_NE(page.find("<td>line 9</td></tr>", row), std::string::npos);
}

}  // namespace

}  // namespace r326
