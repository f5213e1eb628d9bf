// The adjustment's words for stderr: the datum line, and the warnings of
// a flagged observation and of those it cannot be told apart from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_host/adjustment_messages.h"
#include "reference_host/job_adjustment.h"
#include "tests/support/adjustment_jobs.h"

namespace r326 {
namespace {

struct DatumCase {
    AdjustmentDatum datum;
    const char* text;
};

TEST(AdjustmentMessages, TheDatumLine)
{
    const std::vector<std::string> eleven = {"C1", "C2", "C3", "C4", "C5", "C6",
                                             "C7", "C8", "C9", "C10", "C11"};
    const DatumCase cases[] = {
        {{true, {}, {}}, "datum: local (first station 0,0,0; orientation 0) \u2014 no control"},
        {{false, {"A1", "A5", "R1", "R5"}, {}}, "datum: control points A1, A5, R1, R5 fixed"},
        {{false, {"K"}, {"S1", "S2"}}, "datum: control point K and given stations S1, S2 fixed"},
        {{false, {}, {"S1"}}, "datum: given station S1 fixed"},
        {{false, eleven, {}}, "datum: control points C1, C2, C3, C4, C5, C6, C7, C8, C9, C10 and 1 more fixed"},
    };
    for (const DatumCase& c : cases) EXPECT_EQ(DatumText(c.datum), c.text);
}

TEST(AdjustmentMessages, ObservationsThatCannotBeToldApartNameEachOther)
{
    // A link traverse whose station T3 is oriented by its backsight alone,
    // a blunder on its foresight: either direction may be flagged, the
    // other is named.
    Job job;
    job.truth = {{"B", {900.0, 2100.0, 101.0}}, {"A", {1000.0, 2000.0, 100.0}},
                 {"T1", {1180.0, 2030.0, 100.5}}, {"T2", {1360.0, 1990.0, 101.0}},
                 {"T3", {1540.0, 2020.0, 101.5}}, {"C", {1720.0, 2010.0, 99.0}},
                 {"D", {1840.0, 2150.0, 98.0}}};
    job.control = {"A", "B", "C", "D"};
    job.setups = {{"A", {"B", "T1"}}, {"T1", {"A", "T2"}}, {"T2", {"T1", "T3"}},
                  {"T3", {"T2", "C"}}, {"C", {"T3", "D"}}};
    Gaussian noise(3);
    Generated g = Observe(job, AdjustmentSettings(), &noise, false);
    JobAdjustment adjustment{AdjustmentSettings()};
    for (std::size_t i = 0; i < g.records.size(); ++i) {
        ImpPolData record = g.records[i];
        if (std::string(record.StaName) == "T3" && std::string(record.PtName) == "C")
            record.HorizAngle += 0.03;
        adjustment.Add(record, static_cast<std::uint64_t>(g.lines[i]));
    }
    adjustment.Adjust({}, ControlOf(job));
    const std::vector<std::string> lines = FlagLines(adjustment, "job.txt");
    ASSERT_GE(lines.size(), 2u);
    // Lines 59 and 66: T3's backsight and foresight.
    const bool backsight = lines[0].rfind("job.txt:59: warning: point 'T2' from 'T3': direction residual", 0) == 0;
    const std::string flagged = backsight ? "59" : "66", other = backsight ? "66" : "59";
    EXPECT_EQ(lines[0].rfind("job.txt:" + flagged + ": warning: point '", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("; cannot be told apart from the direction on line " + other),
              std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("job.txt:" + other + ": warning: point '", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("': direction, w = "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(": cannot be told apart from the direction on line " + flagged +
                            " (flagged; their standardized residuals correlate at -1.00)"),
              std::string::npos) << lines[1];
    EXPECT_EQ(adjustment.Warnings(), lines.size());
}

TEST(AdjustmentMessages, ANetworkThatDoesNotConvergeKeepsItsPointsWithoutSds)
{
    // One iteration is not enough from the approximate values: the job
    // keeps them, without SDs, and one warning names where the largest
    // correction is.
    Job job;
    job.truth = {{"K1", {0.0, 0.0, 10.0}}, {"K2", {300.0, 20.0, 11.0}},
                 {"N1", {290.0, 310.0, 12.0}}, {"P", {150.0, 160.0, 10.5}}};
    job.control = {"K1", "K2"};
    job.setups = {{"K1", {"K2", "N1", "P"}}, {"K2", {"K1", "N1", "P"}}, {"N1", {"K1", "K2", "P"}}};
    Gaussian noise(8);
    const Generated g = Observe(job, AdjustmentSettings(), &noise, false);
    AdjustmentSettings settings;
    settings.maxIterations = 1;
    JobAdjustment adjustment{settings};
    for (std::size_t i = 0; i < g.records.size(); ++i)
        adjustment.Add(g.records[i], static_cast<std::uint64_t>(g.lines[i]));
    adjustment.Adjust({}, ControlOf(job));
    const std::vector<std::string> lines = FlagLines(adjustment, "job.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("job.txt: warning: the adjustment failed: the horizontal adjustment "
                             "does not converge in 1 iteration: its largest correction is at ", 0),
              0u) << lines[0];
    EXPECT_NE(lines[0].find("; the outputs have the approximate (one-pass) coordinates, without SDs"),
              std::string::npos) << lines[0];
    EXPECT_EQ(adjustment.Warnings(), 1u);
    // P from K1 (the third record): at its approximate place, within the
    // noise, and without SDs.
    const AdjustedOutput p = adjustment.PointOf(2);
    EXPECT_TRUE(p.point.known);
    EXPECT_FALSE(p.precise);
    EXPECT_NEAR(p.point.easting, 150.0, 0.05);
    EXPECT_NEAR(p.point.northing, 160.0, 0.05);
}

}  // namespace
}  // namespace r326
