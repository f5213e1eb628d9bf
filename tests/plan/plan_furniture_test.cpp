// The furniture: the scale bar's round length, the title and the title
// block.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plan/plan_furniture.h"
#include "plan/plan_view.h"
#include "tests/case_name.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

// Tests the parts of the sheet around the drawing: scale bar, heading and title block. Lengths and
// title-block lines are also asked for directly, through ScaleBarLength and TitleBlockLines; the
// rest is read out of the SVG text. Models start as SmallSurvey or AdjustedSurvey and get the
// fields under test changed before anything is drawn. Searches in the SVG include the ">" and
// "</text>" around a text, so that it must match from end to end, and they expect it escaped.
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

// Round means 1, 2 or 5 times a power of ten. At 6 units per metre, 160 units hold 26.7 m, so the
// bar is 20 m; at 1.6 they hold exactly 100 m, and an exact fit counts. A scale that is zero,
// negative or infinite gives 0.
class ScaleBarTest : public testing::TestWithParam<ScaleBarCase> {};

TEST_P(ScaleBarTest, IsTheLongestRoundLengthThatFits)
{
    EXPECT_DOUBLE_EQ(ScaleBarLength(GetParam().scale, GetParam().maxLength), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ScaleBarTest, testing::ValuesIn(kScaleBarCases), CaseName());

TEST(PlanViewTest, AssumedCoordinatesAreNamedInTheTitle)
{
    PlanModel model = SmallSurvey();
    // Looks at the plan without the flag first, so the phrase is known to come from
    // coordinatesAssumed.
    EXPECT_EQ(Svg(model).find("Coordinates assumed"), std::string::npos);
    model.coordinatesAssumed = true;
    EXPECT_NE(Svg(model).find("Coordinates assumed: first station at 0,0, orientation 0"),
              std::string::npos);
}

TEST(PlanViewTest, LongTitleEndsInAnEllipsisWithinThePicture)
{
    PlanModel model = SmallSurvey();
    // The ellipsis counts as one character of the 90, though it takes three bytes in UTF-8.
    model.title = std::string(200, 'x');
    // 89 of the x, then the ellipsis: 90 characters.
    EXPECT_NE(Svg(model).find(">" + std::string(89, 'x') + "\xE2\x80\xA6</text>"), std::string::npos);
}

// The heading is the value of the JOB line, its key matched in any case; if that is missing or
// empty, the file name; if that is empty too, "Plan view". The file name appears as source only
// when the job's name has taken its place in the heading, so it is not shown twice.
struct HeadingCase {
    const char* name;
    std::vector<PlanMetadataLine> metadata;
    const char* title;     // PlanModel::title, the file name
    const char* heading;   // the text of class "title"
    const char* source;    // the text of class "source"; "" for none
};
R326_PRINT_ROW_BY_NAME(HeadingCase)

const HeadingCase kHeadingCases[] = {
    {"JobLineNamesThePlan", {{"JOB", "NORTHFIELD-DRAINAGE"}, {"DAT", "14-03-2026"}}, "traverse.txt",
     "NORTHFIELD-DRAINAGE", "traverse.txt"},
    {"KeyInAnyCase", {{"", "free text"}, {"Job", "BRIDGE & ROAD"}}, "b.txt", "BRIDGE &amp; ROAD", "b.txt"},
    {"NoJobLineGivesTheFileName", {{"DAT", "14-03-2026"}}, "traverse.txt", "traverse.txt", ""},
    {"EmptyJobLineGivesTheFileName", {{"JOB", ""}}, "traverse.txt", "traverse.txt", ""},
    {"JobWithoutFileName", {{"JOB", "J1"}}, "", "J1", ""},
    {"Nothing", {}, "", "Plan view", ""},
};

class HeadingTest : public testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingTest, IsTheJobsNameWithTheFileNameBelow)
{
    PlanModel model = SmallSurvey();
    model.metadata = GetParam().metadata;
    model.title = GetParam().title;
    const std::string svg = Svg(model);
    const auto textOf = [&svg](const std::string& name) {
        // The closing quote is part of the search, so "title" does not match the class
        // "title-block".
        const std::string start = "class=\"" + name + "\"";
        const std::size_t at = svg.find(start);
        // A missing element reads as empty text, which is what the rows without a source expect.
        if (at == std::string::npos) return std::string();
        const std::size_t open = svg.find('>', at) + 1;
        return svg.substr(open, svg.find("</text>", open) - open);
    };
    EXPECT_EQ(textOf("title"), GetParam().heading);
    EXPECT_EQ(textOf("source"), GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(Headings, HeadingTest, testing::ValuesIn(kHeadingCases), CaseName());

TEST(PlanViewTest, TitleBlockNamesTheJobTheCrsAndTheScale)
{
    PlanModel model = SmallSurvey();
    model.metadata = {{"JOB", "BRIDGE & ROAD"}, {"INS", "R-326N"}, {"", "north bank, day 2"}};
    model.crs = "EPSG:25832";
    const std::string svg = Svg(model);
    const std::size_t block = svg.find("class=\"title-block\"");
    ASSERT_NE(block, std::string::npos);
    // Cuts out the group up to its first "</g>", so that the job's name in the heading cannot
    // satisfy the checks below. This holds as long as the block contains no nested group.
    const std::string part = svg.substr(block, svg.find("</g>", block) - block);
    EXPECT_NE(part.find(">JOB: BRIDGE &amp; ROAD</text>"), std::string::npos);
    EXPECT_NE(part.find(">INS: R-326N</text>"), std::string::npos);
    EXPECT_NE(part.find(">north bank, day 2</text>"), std::string::npos);  // free text, no key
    EXPECT_NE(part.find(">CRS: EPSG:25832</text>"), std::string::npos);
    EXPECT_NE(part.find(">Scale 1:500 on A4 landscape</text>"), std::string::npos);
    EXPECT_NE(part.find(">Grid interval 20 m</text>"), std::string::npos);
    EXPECT_NE(Svg(SmallSurvey()).find(">CRS: not given</text>"), std::string::npos);
}

// The datum gets a capital first letter and is broken at spaces into at most two lines of 40
// characters. "Datum: control points A1, A2, A3, A4, A5" is exactly 40 and fits; with "A5," it
// would be 41, so in the longest row A5 moves down. There the second line is cut after a whole
// word, and its ellipsis is the 40th character.
struct TitleBlockCase {
    const char* name;
    const char* runDate;
    const char* datum;          // PlanAdjustment::datum, as stderr says it
    // Chooses AdjustedSurvey, which supplies the two sigma lines: a failed horizontal test and a
    // height network without redundancy.
    bool adjusted;
    std::vector<std::string> expected;  // the lines before "CRS: ..."
};
R326_PRINT_ROW_BY_NAME(TitleBlockCase)

const TitleBlockCase kTitleBlockCases[] = {
    {"DateOfTheRun", "2026-03-14", "", false, {"Date of run: 2026-03-14"}},
    {"NoDate", "", "", false, {}},
    {"AdjustedNetworks", "2026-03-14", "datum: control points A1, A5 fixed", true,
     {"Date of run: 2026-03-14", "Datum: control points A1, A5 fixed",
      "\xCF\x83" "0 horizontal 1.78, global test failed",
      "\xCF\x83" "0 vertical: no redundancy, not tested"}},
    {"LongDatumOnTwoLines", "", "datum: control points A1, A2, A3, A4, A5 and given station S1 fixed",
     true,
     {"Datum: control points A1, A2, A3, A4, A5", "and given station S1 fixed",
      "\xCF\x83" "0 horizontal 1.78, global test failed",
      "\xCF\x83" "0 vertical: no redundancy, not tested"}},
    {"LongerDatumEndsInAnEllipsis", "",
     "datum: control points A1, A2, A3, A4, A5, A6, A7, A8, A9, A10 and 4 more and given stations "
     "S1, S2 fixed",
     true,
     {"Datum: control points A1, A2, A3, A4,", "A5, A6, A7, A8, A9, A10 and 4 more and \xE2\x80\xA6",
      "\xCF\x83" "0 horizontal 1.78, global test failed",
      "\xCF\x83" "0 vertical: no redundancy, not tested"}},
};

class TitleBlockTest : public testing::TestWithParam<TitleBlockCase> {};

TEST_P(TitleBlockTest, ShowsTheDateAndTheAdjustment)
{
    PlanModel model = GetParam().adjusted ? AdjustedSurvey() : SmallSurvey();
    model.runDate = GetParam().runDate;
    // Set for unadjusted models too; their rows leave it empty and expect no datum line.
    model.adjustment.datum = GetParam().datum;
    const std::vector<std::string> lines = TitleBlockLines(model, FitPlan(model));
    std::vector<std::string> before;
    for (const std::string& line : lines) {
        // rfind with position 0 tests for a prefix only. Without a CRS line the loop would run to
        // the end and the comparison would fail on the extra lines.
        if (line.rfind("CRS: ", 0) == 0) break;
        before.push_back(line);
    }
    EXPECT_EQ(before, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, TitleBlockTest, testing::ValuesIn(kTitleBlockCases), CaseName());

TEST(PlanViewTest, TitleBlockShowsAPassedTestAndTheDate)
{
    PlanModel model = AdjustedSurvey();
    // AdjustedSurvey fails its horizontal test, as the table above shows, so the passed wording
    // needs this override.
    model.adjustment.horizontal.passed = true;
    // Three decimals, to show the rounding to two: 1.02.
    model.adjustment.horizontal.sigma0 = 1.024;
    model.runDate = "2026-03-14";
    const std::string svg = Svg(model);
    const std::size_t block = svg.find("class=\"title-block\"");
    // Stops before substr, which throws when given npos as its start.
    ASSERT_NE(block, std::string::npos);
    const std::string part = svg.substr(block, svg.find("</g>", block) - block);
    EXPECT_NE(part.find(">Date of run: 2026-03-14</text>"), std::string::npos);
    EXPECT_NE(part.find(">\xCF\x83" "0 horizontal 1.02, global test passed</text>"), std::string::npos);
}

}  // namespace

}  // namespace r326
