// The report page's section on the fit onto known points: the parameters
// with their SDs, a row per common point with the one beyond the
// tolerance marked, a rigid fit without a scale row, and no section
// without a fit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plan/html_report.h"
#include "tests/plan/plan_test_support.h"

namespace r326 {

namespace {

using namespace plan_test;

std::string Page(const PlanModel& model)
{
    std::string out;
    WriteHtmlReport(model, out);
    return out;
}

PlanModel Fitted(FitKind kind)
{
    PlanModel model = SmallSurvey();
    model.fit.done = true;
    model.fit.file = "grid.csv";
    model.fit.toleranceMm = 10.0;
    SimilarityFit& p = model.fit.parameters;
    p.kind = kind;
    p.shiftEasting = 388123.45678;
    p.shiftNorthing = 5710987.65432;
    p.shiftHeight = 102.345;
    p.rotation = 37.123456;
    // A rigid fit goes in with scale 0, so the test of the missing row does not depend on a stray
    // value.
    p.scalePpm = kind == FitKind::Rigid ? 0.0 : 462.954;
    p.sdShiftEasting = 0.00042;
    p.sdShiftNorthing = 0.00038;
    // Not a number, as is A1's height residual below, so the page is also written with values that
    // are missing.
    p.sdShiftHeight = std::nan("");
    p.sdRotation = 0.0000212;
    p.sdScalePpm = 0.061;
    p.rms = 0.0095;
    p.heights = 1;
    // The last field marks a point as beyond the tolerance. It is set by hand to agree with the 10
    // mm: A1 is about 7.7 mm off in plan, P2 is 21 mm off.
    model.fit.points = {{"A1", 2, 7.14, 2.9, std::nan(""), false}, {"P2", 4, -21.0, 0.0, 0.0, true}};
    return model;
}

TEST(ReportFitTest, ParametersAndResiduals)
{
    const std::string page = Page(Fitted(FitKind::Similarity));
    const std::size_t section = page.find("<section id=\"fit\">");
    // Must stop the test here: the finds below start at `section`, and from npos they would all
    // fail without saying why.
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(page.find("<h2>Fit to grid.csv</h2>", section), std::string::npos);
    EXPECT_NE(page.find("Similarity transformation from 2 common points (1 with heights), RMS 9.5 mm; "
                        "1 point beyond the tolerance of 10 mm.",
                        section),
              std::string::npos);
    // The brackets make the text a whole cell, so the rounding is checked exactly: 388123.45678
    // must be written 388123.4568, and 37.123456 as 37.12346.
    for (const char* cells : {"388123.4568", "5710987.6543", "37.12346", "0.02", "462.95", "0.06"})
        EXPECT_NE(page.find(std::string(">") + cells + "<", section), std::string::npos) << cells;
    EXPECT_NE(page.find("<tr data-name=\"P2\" class=\"beyond\">", section), std::string::npos);
    EXPECT_NE(page.find("<tr data-name=\"A1\">", section), std::string::npos);
}

TEST(ReportFitTest, RigidHasNoScaleAndNoFitNoSection)
{
    const std::string rigid = Page(Fitted(FitKind::Rigid));
    EXPECT_NE(rigid.find("Rigid transformation"), std::string::npos);
    // Looks for the cell's text, so a row with an empty or zero scale would fail too.
    EXPECT_EQ(rigid.find(">Scale<"), std::string::npos);
    EXPECT_EQ(Page(SmallSurvey()).find("id=\"fit\""), std::string::npos);
}

}  // namespace

}  // namespace r326
