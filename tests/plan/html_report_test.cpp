// The report page: its header, the station table, diagnostics, misclosures
// and checks, the adjustment, long lists in pages, and a page that stands
// alone.

#include <gtest/gtest.h>

#include <string>

#include "plan/html_report.h"
#include "tests/case_name.h"
#include "tests/plan/plan_test_support.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

using namespace plan_test;

// Renders survey models to a complete HTML page in memory and searches its text for exact
// fragments. Most tests start from a small survey, change the fields they are about and render it
// again, often comparing with the page of the unchanged model. Where a fragment could also occur
// elsewhere, the test first cuts out the table, list or section it means and searches only there.
// Changes to the markup or to number formats therefore show up here as failed searches.
std::string Page(const PlanModel& model)
{
    std::string out;
    WriteHtmlReport(model, out);
    return out;
}

TEST(HtmlReportTest, HeaderNamesTheJob)
{
    PlanModel model = SmallSurvey();
    // The second entry has an empty label and is printed as its value alone, without a colon. The
    // ampersand in the first must come out as an entity.
    model.metadata = {{"JOB", "BRIDGE & ROAD"}, {"", "north bank"}};
    const std::string page = Page(model);
    const std::size_t job = page.find("<ul class=\"job\">");
    ASSERT_NE(job, std::string::npos);
    // The job list has to stand ahead of the first section of the page.
    EXPECT_LT(job, page.find("<section"));
    EXPECT_NE(page.find("<li>JOB: BRIDGE &amp; ROAD</li>", job), std::string::npos);
    EXPECT_NE(page.find("<li>north bank</li>", job), std::string::npos);
    // Without metadata the list is left out altogether instead of being written empty.
    EXPECT_EQ(Page(SmallSurvey()).find("class=\"job\""), std::string::npos);
}

TEST(HtmlReportTest, HeadingIsTheJobsNameWithTheFileNameBelow)
{
    PlanModel model = SmallSurvey();
    // The title holds the file name. It is the heading only as long as the metadata has no JOB
    // entry; after that the job's name takes its place and the file name moves to a paragraph
    // below.
    model.title = "traverse.txt";
    EXPECT_NE(Page(model).find("<h1>Survey report: traverse.txt</h1>\n"), std::string::npos);
    EXPECT_EQ(Page(model).find("class=\"source\""), std::string::npos);
    model.metadata = {{"JOB", "NORTHFIELD-DRAINAGE"}};
    EXPECT_NE(Page(model).find("<h1>Survey report: NORTHFIELD-DRAINAGE</h1>\n"
                               "<p class=\"source\">traverse.txt</p>\n"),
              std::string::npos);
}

TEST(HtmlReportTest, StationTableShowsWhatIsKnown)
{
    PlanModel model = SmallSurvey();
    // These values carry a flag in front that says whether they are known. The table rounds them:
    // 399.98766 to 399.9877, 0.00123 to 0.0012 and the residual 3.26 to 3.3.
    model.stations[0].survey.orientation = {true, 399.98766};
    model.stations[0].survey.orientationSd = {true, 0.00123};
    model.stations[0].survey.backsightCount = 2;
    model.stations[0].backsights = {"P1", "B&C"};
    model.stations[0].survey.maxResidualMm = {true, 3.26};
    model.stations[0].survey.source = "control";
    const std::string page = Page(model);
    const std::size_t table = page.find("<table id=\"stations\">");
    ASSERT_NE(table, std::string::npos);
    // Cutting the page at the end of this table keeps rows of other tables out of the count below.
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
    // Unescaped, the <abc> would be taken for a tag and vanish from the displayed message.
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
    // The name holds é as the single byte E9; the page must carry it as the two UTF-8 bytes C3 A9.
    model.closures = {{"B\xe9", "misclosure 6 mm, 1:92000 (from A)"}};
    model.checks = {"a.txt:9: warning: backsight 'R<1>' from station 'A': orientation +9.0 mgon"};
    const std::string page = Page(model);
    const std::size_t section = page.find("<ul id=\"closures\"");
    ASSERT_NE(section, std::string::npos);
    // The whole list is compared, which also fixes the order, misclosures before checks, and shows
    // that the line for an empty list is gone.
    EXPECT_EQ(page.substr(section, page.find("</ul>", section) - section),
              "<ul id=\"closures\" class=\"diagnostics\">\n"
              "<li>B\xc3\xa9: misclosure 6 mm, 1:92000 (from A)</li>\n"
              "<li>a.txt:9: warning: backsight 'R&lt;1&gt;' from station 'A': orientation +9.0 mgon</li>\n");
}

// Up to 100 records are shown open, and from 101 on they are collapsed. A page holds 250 rows, so
// 501 records make pages of 250, 250 and 1.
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
    // The text from the records block to the end of the page is searched, so tables ahead of it do
    // not count.
    const std::string records = page.substr(page.find("<div id=\"records\">"));
    EXPECT_EQ(Count(records, "<details>"), GetParam().pages);
    // Rows are counted whether they are open or inside a collapsed page, so none may be lost or
    // doubled where pages meet.
    EXPECT_EQ(Count(records, "<tr><td class=\"n\">"), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordPagingTest, testing::ValuesIn(kPagingCases), CaseName());

TEST(HtmlReportTest, PageStandsAlone)
{
    const std::string page = Page(SmallSurvey());
    // rfind from position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
    // Scripts, linked files, src attributes and url() are the ways a page would pull in something
    // from outside; none of them may occur.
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

TEST(HtmlReportTest, ManyStationsAreListedUpToTheirLimit)
{
    PlanModel model;
    // The loop includes the limit itself and so makes one station more than is listed: 1,001
    // stations, 1,000 rows and a note about the rest.
    for (std::size_t i = 0; i <= kStationsListed; ++i)
        model.stations.push_back(Station(("S" + std::to_string(i)).c_str(), 0.0, 0.0));
    const std::string page = Page(model);
    EXPECT_EQ(Count(page, "<tr data-name="), kStationsListed);
    EXPECT_NE(page.find("Stations 1 to 1,000 of 1,001; the station report lists every station."),
              std::string::npos);
}

TEST(HtmlReportTest, AdjustmentHasItsSectionBeforeTheDiagnostics)
{
    EXPECT_EQ(Page(SmallSurvey()).find("id=\"adjustment\""), std::string::npos);
    const std::string page = Page(AdjustedSurvey());
    const std::size_t section = page.find("<section id=\"adjustment\">");
    ASSERT_NE(section, std::string::npos);
    // The order is misclosures, then the adjustment, then the diagnostics.
    EXPECT_LT(page.find("id=\"closures\""), section);
    EXPECT_LT(section, page.find("<h2>Diagnostics</h2>"));
    const std::string text = page.substr(section, page.find("</section>", section) - section);
    EXPECT_NE(text.find("direction 1.0 mgon, distance 3.0 mm + 2.0 ppm, zenith angle 1.5 mgon; "
                        "heights without curvature. 4 point blocks from 3 setups, 2 iterations."),
              std::string::npos);
    // The figures agree with each other: 6 less 3 leaves 3, the root of 9.50 / 3 is 1.78, and 9.50
    // lies above the upper bound of 9.35, hence failed.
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
    // Rows of the network table carry data-network instead of data-name, so only the station and
    // point rows are counted.
    EXPECT_EQ(Count(text, "<tr data-name="), 3u);
}

}  // namespace

}  // namespace r326
