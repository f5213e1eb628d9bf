// The progress line's text: the bytes of the download's size, the points
// and their rate, each part only where it is known.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "reference_host/progress_line.h"

namespace r326 {
namespace {

struct TextCase {
    std::uint64_t bytes, size, points;
    double seconds;
    const char* text;
};

const TextCase kTextCases[] = {
    {281700000, 398568075, 3536896, 4.0, "281.7 of 398.6 MB, 3536896 points, 884224 points/s"},
    {398568075, 398568075, 5000000, 4.0, "398.6 of 398.6 MB, 5000000 points, 1.2 M points/s"},
    {52000000, 0, 650000, 2.0, "52.0 MB read, 650000 points, 325000 points/s"},
    {0, 0, 2048, 2.048, "2048 points, 1000 points/s"},
    {0, 0, 1, 0.0, "1 point"},
};

TEST(ProgressLine, TextGivesWhatIsKnown)
{
    for (const TextCase& c : kTextCases)
        EXPECT_EQ(ProgressText(c.bytes, c.size, c.points, c.seconds), c.text) << c.text;
}

}  // namespace
}  // namespace r326
