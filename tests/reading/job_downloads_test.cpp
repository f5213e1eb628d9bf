// A job of several downloads: one count of lines across them, and each
// line named by its own download and line again.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "import/download_import.h"
#include "reading/download_diagnostics.h"
#include "reading/job_downloads.h"

namespace r326 {

namespace {

class NoGrid final : public TBDEGrid {
public:
    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData&, bool) override {}
};

// Runs the host's grammar over `download` as one more download of the job
// `diagnostics` collects.
void Read(DownloadDiagnostics& diagnostics, const std::string& download)
{
    std::istringstream stream(download);
    DownloadReader reader(stream);
    ImpPolData record{};
    NoGrid grid;
    while (ImportNextPass(reader, record, grid, false, kUnboundedLineLimit, diagnostics)) {
    }
}

TEST(JobDownloadsTest, NamesEachJobLineByItsDownload)
{
    JobDownloads downloads({"day1.txt", "day2.txt", "<stdin>"});
    downloads.Begin(1, 11);
    downloads.Begin(2, 20);
    struct Row {
        std::uint64_t line;
        const char* where;
        const char* name;
    };
    const Row rows[] = {
        {0, "day1.txt:0", "line 0 of day1.txt"},   {1, "day1.txt:1", "line 1 of day1.txt"},
        {10, "day1.txt:10", "line 10 of day1.txt"}, {11, "day2.txt:1", "line 1 of day2.txt"},
        {19, "day2.txt:9", "line 9 of day2.txt"},   {20, "<stdin>:1", "line 1 of <stdin>"},
        {1000, "<stdin>:981", "line 981 of <stdin>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(downloads.Where(row.line), row.where) << row.line;
        EXPECT_EQ(downloads.LineName(row.line), row.name) << row.line;
    }
    EXPECT_EQ(downloads.JobLabel(), "day1.txt, day2.txt, <stdin>");
}

TEST(JobDownloadsTest, OneDownloadKeepsItsLines)
{
    const JobDownloads downloads({"site.txt"});
    EXPECT_FALSE(downloads.Several());
    EXPECT_EQ(downloads.Where(168), "site.txt:168");
    EXPECT_EQ(downloads.LineName(168), "line 168");
    EXPECT_EQ(downloads.JobLabel(), "site.txt");
}

// The second download's findings are its own: its lines count on after
// the first's last line, also when that line has no line feed.
TEST(JobDownloadsTest, DiagnosticsCountOnAcrossDownloads)
{
    const std::string first = "STA:\r\n    S1\r\nSTC:C\r\nINH:1.5\r\n"
                              "PPT:\r\n    P1\r\nPPC:KERB\r\nPPH:1\r\nRTH:0\r\nRTV:100\r\nRTD:x\r";
    const std::string second =
        "PPT:\r\n    P2\r\nPPC:TREE\r\nPPH:1\r\nRTH:0\r\nRTV:100\r\nRTD:abc\r\n";
    DownloadDiagnostics diagnostics;
    JobDownloads downloads({"day1.txt", "day2.txt"});
    Read(diagnostics, first);
    std::string code;
    ASSERT_TRUE(diagnostics.PopCode(code));
    EXPECT_EQ(code, "KERB");
    diagnostics.NextDownload();
    downloads.Begin(1, diagnostics.NextLine());
    Read(diagnostics, second);
    std::uint64_t line = 0;
    ASSERT_TRUE(diagnostics.PopCode(code, line));
    EXPECT_EQ(code, "TREE");
    EXPECT_EQ(downloads.Where(line), "day2.txt:1");
    const std::vector<std::string> lines = FindingLines(downloads, diagnostics);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "day1.txt:11: warning: point 'P1': 'RTD:x' holds no number: SlopeDist is 0");
    EXPECT_EQ(lines[1], "day2.txt:7: warning: point 'P2': 'RTD:abc' holds no number: SlopeDist is 0");
    EXPECT_EQ(diagnostics.Points(), 2u);
}

}  // namespace

}  // namespace r326
