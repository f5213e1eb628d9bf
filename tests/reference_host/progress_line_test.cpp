// The progress line's text: the bytes of the download's size, the points
// and their rate, each part only where it is known.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

#if !defined(_WIN32)
// A sink that drops every message.
class NoMessages final : public MessageSink {
public:
    void Say(MessageKind, const std::string&) override {}
};

// A job's downloads: the size of them all, the bytes of those read before
// and the offset of the current one; a pipe among them leaves the size
// unknown.
TEST(ProgressLine, CountsTheBytesOfEveryDownload)
{
    const std::string day1 = testing::TempDir() + "progress_day1.txt";
    const std::string day2 = testing::TempDir() + "progress_day2.txt";
    for (const auto& [path, size] : {std::pair{day1, 300}, std::pair{day2, 200}}) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(std::string(static_cast<std::size_t>(size), 'x').data(), 1,
                              static_cast<std::size_t>(size), file),
                  static_cast<std::size_t>(size));
        std::fclose(file);
    }
    const int first = open(day1.c_str(), O_RDONLY);
    const int second = open(day2.c_str(), O_RDONLY);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    NoMessages messages;
    {
        ProgressLine progress(messages, std::vector<int>{first, second}, true);
        EXPECT_EQ(progress.Size(), 500u);
        lseek(first, 300, SEEK_SET);
        EXPECT_EQ(progress.BytesRead(), 300u);
        progress.NextDownload();
        lseek(second, 120, SEEK_SET);
        EXPECT_EQ(progress.BytesRead(), 420u);
        progress.Finish();
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    {
        ProgressLine progress(messages, std::vector<int>{first, pipeEnds[0]}, true);
        EXPECT_EQ(progress.Size(), 0u);
        progress.Finish();
    }
    for (const int fd : {first, second, pipeEnds[0], pipeEnds[1]}) close(fd);
    std::remove(day1.c_str());
    std::remove(day2.c_str());
}
#endif

}  // namespace
}  // namespace r326
