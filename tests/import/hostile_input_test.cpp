// Whatever a download holds, the import ends cleanly and hands over exactly
// what the grammar defines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "fuzz/checking_grid.h"
#include "tests/case_name.h"
#include "tests/import_harness.h"
#include "tests/support/random_source.h"

namespace r326 {

namespace {

std::string RandomBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    RandomSource random;
    for (char& byte : bytes) byte = random.NextByte();
    return bytes;
}

struct HostileCase {
    const char* name;
    std::string download;
    std::size_t records;
    std::string lastPtName;   // of the last record, when there is one
    double lastSlopeDist;
};
R326_PRINT_ROW_BY_NAME(HostileCase)

constexpr double kInf = std::numeric_limits<double>::infinity();

const HostileCase kHostileCases[] = {
    {"LineOf10000CharactersBetweenBlocks",
     PointBlock("P1", "RTD:9") + std::string(10000, 'x') + "\r\n" + PointBlock("P2", "RTD:8"), 2,
     "P2", 8.0},
    // A NUL byte ends the line's text: the reader removes the character
    // before it instead of the CR.
    {"NulByteInsideTheName", PointBlock(std::string("P1\0XYZ", 6), "RTD:9"), 1, "P", 9.0},
    // A name line that ends (at its NUL) before the name's column gives an
    // empty name, not the bytes the read stored behind the NUL.
    {"NulByteBeforeTheNameColumn",
     kStationS1 + Crlf({"PPT:", std::string("X\0abcdSECRET", 12), "PPC:TRE", "PPH:1.3",
                        "RTH:12.5", "RTV:100", "RTD:25"}),
     1, "", 25.0},
    {"NulByteInsideTheNumber", PointBlock("P1", std::string("RTD:7\0" "5", 7)), 1, "P1", 0.0},
    {"OnlyLineFeeds", std::string(1000, '\n'), 0, "", 0.0},
    {"OnlyCrs", std::string(1000, '\r'), 0, "", 0.0},
    {"TagSplitAcrossAnOverlongLine",
     PointBlock("P1", "RTD:9") + PointBlock("P2", std::string(197, 'x') + "RTD:5"), 2, "P2", 9.0},
    {"NumberOf190Digits", PointBlock("P1", "RTD:1" + std::string(189, '0')), 1, "P1", 1e189},
    {"ExponentBeyondTheDoubleRange", PointBlock("P1", "RTD:1e400"), 1, "P1", kInf},
    {"ExponentBelowTheDoubleRange", PointBlock("P1", "RTD:-1e-400"), 1, "P1", -0.0},
    {"FinalLineWithoutLineFeedInsideAPointBlock",
     Crlf({"PPT:", "    P1", "PPC:A", "PPH:1", "RTH:1", "RTV:100"}) + "RTD:12.5", 1, "P1", 12.0},
};

class HostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, ImportEndsCleanlyWithTheDefinedRecords)
{
    const HostileCase& c = GetParam();
    HostCallLog log;
    CheckingGrid grid;
    std::istringstream stream(c.download);
    ImportDownload(1, grid, stream, false);
    EXPECT_EQ(grid.Problem(), nullptr);
    ASSERT_EQ(log.records.size(), c.records);
    if (c.records == 0) return;
    const ImpPolData& last = log.records.back();
    EXPECT_EQ(Text(last.PtName), c.lastPtName);
    const double slopeDist = last.SlopeDist;
    EXPECT_EQ(std::signbit(slopeDist), std::signbit(c.lastSlopeDist));
    EXPECT_EQ(slopeDist, c.lastSlopeDist);
}

INSTANTIATE_TEST_SUITE_P(Downloads, HostileInputTest, testing::ValuesIn(kHostileCases),
                         CaseName());

TEST(HostileInput, StationNameLineEndingBeforeItsColumnGivesAnEmptyName)
{
    const ImportResult result =
        ImportText(Crlf({"STA:", std::string("S\0abcdSECRET", 12), "STC:AB", "INH:1.5"}) +
                   PointBlock("P1"));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0].StaName), "");
    EXPECT_TRUE(ZeroFilled(result.records[0].StaName));
    EXPECT_EQ(Text(result.records[0].StaCode), "AB");
}

TEST(HostileInput, RandomBytesEndCleanly)
{
    for (std::size_t size : {1u, 199u, 200u, 4096u, 65536u}) {
        CheckingGrid grid;
        std::istringstream stream(RandomBytes(size));
        ImportDownload(1, grid, stream, false);
        EXPECT_EQ(grid.Problem(), nullptr) << size << " bytes";
    }
}

}  // namespace

}  // namespace r326
