/*
 * Runs small downloads from memory through the import and checks the order of the host calls,
 * where a line limit stops it and how many reads one pass makes. Most tests go through ImportText,
 * which returns the calls, the records and the text left unread. The pass tests drive a
 * DownloadReader themselves, so that a single pass can be counted on its own.
 */
#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "import/download_block_grammar.h"
#include "tests/import_harness.h"

namespace r326 {

namespace {

using Calls = std::vector<std::string>;

const std::string kStation = kStationS1;
// Each block is seven lines long, which makes 21 lines in all; the limit cases below count on
// this.
const std::string kThreePoints = PointBlock("P1") + PointBlock("P2") + PointBlock("P3");

// EmptyAll belongs to the station block: the downloads without a station expect no such call.
TEST(ImportProtocol, CallsInOrderForOneStationAndOnePoint)
{
    const ImportResult result = ImportText(kStation + PointBlock("P7"));
    EXPECT_EQ(result.calls,
              (Calls{"SetHCurCdp 7", "EmptyAll", "ImpPolRec", "FinishImport", "RefreshView"}));
}

TEST(ImportProtocol, EmptyStreamStillClosesTheImport)
{
    EXPECT_EQ(ImportText("").calls, (Calls{"SetHCurCdp 7", "FinishImport", "RefreshView"}));
}

TEST(ImportProtocol, FirstArgumentGoesUnchangedToSetHCurCdp)
{
    // The largest 32-bit value would show up as -1 if it passed through a signed type on its way.
    const ImportResult result = ImportText("", false, 0, 4294967295u);
    EXPECT_EQ(result.calls.front(), "SetHCurCdp 4294967295");
    EXPECT_EQ(HostCurCdp(), 4294967295u);
}

TEST(ImportProtocol, FailedStreamIsNotRead)
{
    HostCallLog log;
    TRecordGrid grid;
    std::istringstream stream(kThreePoints);
    // The text is all there and the end is not reached, so the failbit alone must keep the import
    // from reading.
    stream.setstate(std::ios::failbit);
    ImportDownload(3, grid, stream, false);
    EXPECT_EQ(log.calls, (Calls{"SetHCurCdp 3", "FinishImport", "RefreshView"}));
}

struct LimitCase {
    const char* name;
    std::string download;
    bool bounded;
    // Counts reads, and has no effect when bounded is false.
    std::uint32_t lineLimit;
    std::size_t records;
    std::size_t unreadLines;  // CR LF lines left in the stream
};
R326_PRINT_ROW_BY_NAME(LimitCase)

const LimitCase kLimitCases[] = {
    {"LimitZeroReadsNothing", kThreePoints, true, 0, 0, 21},
    {"LimitOneRunsAWholePass", kThreePoints, true, 1, 1, 14},
    {"LimitFiveStopsAfterTheFirstPass", kThreePoints, true, 5, 1, 14},
    {"LimitSevenStopsAfterTheFirstPass", kThreePoints, true, 7, 1, 14},
    {"LimitEightStartsASecondPass", kThreePoints, true, 8, 2, 7},
    {"LimitFourEndsAfterTheStationPass", kStation + PointBlock("P1"), true, 4, 0, 7},
    {"LimitFiveTakesTheStationsPoint", kStation + PointBlock("P1"), true, 5, 1, 0},
    {"LargestLimitReadsToTheEnd", kThreePoints, true, 4294967295u, 3, 0},
    {"UnboundedReadsToTheEnd", kThreePoints, false, 0, 3, 0},
};

class LineLimitTest : public testing::TestWithParam<LimitCase> {};

// A pass that has begun runs to its end. With limit 7 the first point block uses up the limit and
// 14 lines stay unread; with limit 8 a second pass starts after 7 reads and goes on to 14, leaving
// 7.
TEST_P(LineLimitTest, TestedAtTheStartOfEachPass)
{
    const LimitCase& c = GetParam();
    const ImportResult result = ImportText(c.download, c.bounded, c.lineLimit);
    EXPECT_EQ(result.records.size(), c.records);
    std::size_t unreadLines = 0;
    for (char ch : result.unread) unreadLines += ch == '\n';
    EXPECT_EQ(unreadLines, c.unreadLines);
    // Must stop the test here, because end() - 2 is undefined for a shorter list.
    ASSERT_GE(result.calls.size(), 2u);
    EXPECT_EQ(Calls(result.calls.end() - 2, result.calls.end()),
              (Calls{"FinishImport", "RefreshView"}));
}

INSTANTIATE_TEST_SUITE_P(Limits, LineLimitTest, testing::ValuesIn(kLimitCases), CaseName());

TEST(ImportProtocol, BoundedFlagIsPassedToEveryRecord)
{
    // The limit of 100 lies above the 21 lines, so it cuts off no record.
    EXPECT_EQ(ImportText(kThreePoints, true, 100).calls,
              (Calls{"SetHCurCdp 7", "ImpPolRec bounded", "ImpPolRec bounded",
                     "ImpPolRec bounded", "FinishImport", "RefreshView"}));
}

struct PassCase {
    const char* name;
    std::string download;
    // Includes the read made before the pass. In StationThenPoint the fourth line, PPT:, stands
    // where the height is expected and also opens a point block, so the count is 4 + 6 = 10.
    std::uint32_t reads;
};
R326_PRINT_ROW_BY_NAME(PassCase)

const PassCase kPassCases[] = {
    {"LineOutsideAnyBlock", Crlf({"JOB:NORTH", "STA:", "    S1"}), 1},
    {"StationBlockAlone", kStation + Crlf({"JOB:NORTH"}), 4},
    {"PointBlock", PointBlock("P1") + kStation, 7},
    {"StationThenPoint", Crlf({"STA:", "    S1", "STC:AB", "PPT:"}) + PointBlock("P1"), 10},
    {"PointBlockCutShortByTheEnd", Crlf({"PPT:", "    P1"}), 7},
};

class PassReadsTest : public testing::TestWithParam<PassCase> {};

TEST_P(PassReadsTest, OnePassMakesTheReadsOfItsBlocks)
{
    const PassCase& c = GetParam();
    TRecordGrid grid;
    ImpPolData record{};
    std::istringstream stream(c.download);
    DownloadReader reader(stream);
    // A pass works on a line that has already been read, so the first read is the caller's.
    reader.ReadDownloadLine();
    ImportDownloadPass(reader, record, grid, false);
    EXPECT_EQ(reader.ReadCount(), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Passes, PassReadsTest, testing::ValuesIn(kPassCases), CaseName());

}  // namespace

}  // namespace r326
