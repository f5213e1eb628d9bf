/*
 * Feeds short texts to DownloadReader and compares each line it delivers, the bytes behind that
 * line and the read count. A table covers line ends, empty lines, overlong lines and NUL bytes,
 * and two further tests look at the state in which the stream is left.
 */
#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "import/download_line_reader.h"

namespace r326 {

namespace {

struct ReaderCase {
    const char* name;
    std::string file;
    std::vector<std::string> delivered;  // one per read, in order
};
R326_PRINT_ROW_BY_NAME(ReaderCase)

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// The last character of a line is dropped whether or not it is a CR. One read takes at most 199
// characters: a line of 200 gives 198 of them, then the remaining "y" loses its only character and
// arrives as an empty line.
const ReaderCase kReaderCases[] = {
    {"CrLfLinesLoseTheirCr", "STA:\r\n    S1\r\n", {"STA:", "    S1", ""}},
    {"TwoCharactersGiveTheFirst", "ab\n", {"a"}},
    {"OneCharacterGivesEmpty", "a\nbc\n", {"", "b"}},
    {"EmptyLineTakesTheNextOne", "\nab\ncd\n", {"a", "c"}},
    {"TwoEmptyLinesGiveOneEmpty", "\n\nab\n", {"", "a"}},
    {"ThreeEmptyLines", "\n\n\nab\n", {"", "a"}},
    {"FinalLineWithoutLineFeed", "ab\ncde", {"a", "cd", ""}},
    {"EndOfStreamGivesEmptyLines", "", {"", "", ""}},
    {"LineOf199Characters", Repeat('x', 199) + "\nab\n", {Repeat('x', 198), "a"}},
    {"LineOf200Characters", Repeat('x', 199) + "y\nab\n", {Repeat('x', 198), "", "a"}},
    {"LineOf201Characters", Repeat('x', 199) + "yz\nab\n", {Repeat('x', 198), "y", "a"}},
    {"LineOf200CharactersAndCr", Repeat('x', 199) + "y\r\nab\n", {Repeat('x', 198), "y", "a"}},
    {"LineOf400Characters", Repeat('x', 398) + "y\r\n",
     {Repeat('x', 198), Repeat('x', 198), "y", ""}},
    {"NulByteEndsTheLine", std::string("ab\0cd\r\n", 7), {"a"}},
    {"BytesBehindANulAreCleared", std::string("ab\0cdefgh\r\nxy\r\n", 14), {"a", "xy"}},
    {"NulByteFirstGivesAnEmptyLine", std::string("\0abc\r\nxy\r\n", 11), {"xy"}},
};

class ReadDownloadLineTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReadDownloadLineTest, DeliversLinesWithZerosBehind)
{
    const ReaderCase& c = GetParam();
    std::istringstream stream(c.file);
    DownloadReader reader(stream);
    for (std::size_t i = 0; i < c.delivered.size(); ++i) {
        reader.ReadDownloadLine();
        const char* line = reader.Line();
        const std::string& want = c.delivered[i];
        EXPECT_EQ(std::string(line), want) << "read " << i + 1;
        // A skipped empty line adds nothing: "\nab" is delivered as "a" and counts as one read.
        EXPECT_EQ(reader.ReadCount(), i + 1);
        // The comparison above ends at the first NUL, so leftovers of an earlier, longer line
        // would be seen only here.
        for (std::size_t b = want.size(); b < kLineBufferSize; ++b)
            ASSERT_EQ(line[b], '\0') << "read " << i + 1 << ", byte " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadDownloadLineTest, testing::ValuesIn(kReaderCases), CaseName());

// getline sets the failbit when the buffer fills before a line feed. If it stayed set, the rest of
// the line could not be read.
TEST(ReadDownloadLine, OverlongLineLeavesTheStreamGood)
{
    std::istringstream stream(Repeat('x', 250) + "\r\n");
    DownloadReader reader(stream);
    reader.ReadDownloadLine();
    EXPECT_TRUE(stream.good());
}


TEST(ReadDownloadLine, EmptyStreamSetsEndOfFile)
{
    std::istringstream stream("");
    DownloadReader reader(stream);
    reader.ReadDownloadLine();
    EXPECT_TRUE(stream.eof());
    // A read that finds nothing still counts.
    EXPECT_EQ(reader.ReadCount(), 1u);
}

}  // namespace

}  // namespace r326
