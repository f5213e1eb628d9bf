// Faults from outside the import: a stream that turns bad part way, and an
// exception raised by the host import library.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "fuzz/checking_grid.h"
#include "tests/case_name.h"
#include "tests/failing_buffer.h"
#include "tests/import_harness.h"

namespace r326 {

namespace {

// Feeds the import a station block followed by point blocks and breaks off in one of two ways. The
// parameterised test cuts the stream after a set number of bytes and counts the records that still
// reach the host. The other test lets the grid throw on the first record and expects that
// exception at the caller. Both build their input from these two texts, so the cut positions
// follow from their sizes.
const std::string kStation = kStationS1;
const std::string kPoint = PointBlock("P1");

struct FaultCase {
    const char* name;
    std::size_t failAfter;  // bytes read before the stream turns bad
    std::size_t records;
};
R326_PRINT_ROW_BY_NAME(FaultCase)

const FaultCase kFaultCases[] = {
    {"BeforeTheFirstByte", 0, 0},
    {"InsideTheStationBlock", 10, 0},
    {"InsideTheFirstPointBlock", kStation.size() + 20, 1},  // the block still completes
    {"BetweenPointBlocks", kStation.size() + kPoint.size(), 1},
    {"InsideTheSecondPointBlock", kStation.size() + kPoint.size() + 30, 2},
};

class StreamFaultTest : public testing::TestWithParam<FaultCase> {};

// The station text is 31 bytes and a point block 59. A cut at 31 + 20 = 51 falls in the first
// block's code line and still gives one record; at 31 + 59 = 90 the second block has not begun, so
// it stays at one.
TEST_P(StreamFaultTest, BadStreamEndsTheImportCleanly)
{
    const FaultCase& c = GetParam();
    FailingBuf buffer(kStation + kPoint + kPoint + kPoint, c.failAfter);
    std::istream stream(&buffer);
    HostCallLog log;
    CheckingGrid grid;
    ImportDownload(1, grid, stream, false);
    EXPECT_TRUE(stream.bad());
    EXPECT_EQ(grid.Problem(), nullptr);
    EXPECT_EQ(log.records.size(), c.records);
}

INSTANTIATE_TEST_SUITE_P(Faults, StreamFaultTest, testing::ValuesIn(kFaultCases), CaseName());

TEST(HostException, PassesThroughInsertRecsFromTxtUnchanged)
{
    RefusingGrid grid;
    std::ifstream stream;
    std::stringbuf buffer(kStation + kPoint);
    // InsertRecsFromTxt takes an ifstream, whose own rdbuf hides the setter of the base class; the
    // qualified call puts the text in memory behind it without a file.
    stream.std::basic_ios<char>::rdbuf(&buffer);
    try {
        InsertRecsFromTxt(1, grid, stream, std::string(), false);
        ADD_FAILURE() << "the exception did not reach the caller";
    } catch (const HostRefusal& refusal) {
        EXPECT_EQ(refusal.code, 326);
    }
    EXPECT_EQ(grid.endCalls, 0);
}

}  // namespace

}  // namespace r326
