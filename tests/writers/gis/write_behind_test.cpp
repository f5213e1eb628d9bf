// Writing behind the caller: every item once, in order, on the thread or
// without it; a failure stops the writing and reaches the caller.

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "writers/gis/write_behind.h"

namespace r326 {
namespace {

struct BehindCase {
    const char* name;
    int items;
    bool threaded;
    int failsAt;  // the item whose write throws; -1: none
};
R326_PRINT_ROW_BY_NAME(BehindCase)

class WriteBehindTest : public ::testing::TestWithParam<BehindCase> {};

TEST_P(WriteBehindTest, WritesInOrderUntilAFailure)
{
    const BehindCase& row = GetParam();
    std::vector<int> written;
    std::vector<std::thread::id> writers;
    WriteBehind<int> behind(
        [&](const int& item) {
            if (item == row.failsAt) throw std::runtime_error("write failed");
            written.push_back(item);
            writers.push_back(std::this_thread::get_id());
        },
        row.threaded);
    bool failed = false;
    try {
        for (int i = 0; i < row.items; ++i) behind.Push(i);
        behind.Drain();
    } catch (const std::runtime_error& failure) {
        failed = true;
        EXPECT_STREQ(failure.what(), "write failed");
    }
    EXPECT_EQ(failed, row.failsAt >= 0);
    const int expected = row.failsAt >= 0 ? row.failsAt : row.items;
    ASSERT_EQ(written.size(), static_cast<std::size_t>(expected));
    for (int i = 0; i < expected; ++i) EXPECT_EQ(written[i], i);
    for (const std::thread::id writer : writers)
        EXPECT_EQ(writer == std::this_thread::get_id(), !row.threaded);
    if (failed) {
        EXPECT_THROW(behind.Drain(), std::runtime_error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, WriteBehindTest,
    ::testing::Values(BehindCase{"none", 0, true, -1}, BehindCase{"one", 1, true, -1},
                      BehindCase{"a_batch_but_one", 511, true, -1}, BehindCase{"a_batch", 512, true, -1},
                      BehindCase{"a_batch_and_one", 513, true, -1},
                      BehindCase{"more_batches_than_wait", 5000, true, -1},
                      BehindCase{"without_the_thread", 5000, false, -1},
                      BehindCase{"failing_in_the_first_batch", 5000, true, 3},
                      BehindCase{"failing_in_a_later_batch", 5000, true, 3000},
                      BehindCase{"failing_in_the_last_items", 5000, true, 4999},
                      BehindCase{"failing_without_the_thread", 5000, false, 3000}),
    CaseName());

// Leaving with items pending ends the thread; what it wrote before is the
// items from the first on, in order, none twice.
TEST(WriteBehindStop, EndsWithWhatIsPendingAfterAnInOrderStart)
{
    std::vector<int> written;
    {
        WriteBehind<int> behind([&](const int& item) { written.push_back(item); }, true);
        for (int i = 0; i < 3000; ++i) behind.Push(i);
    }
    ASSERT_LE(written.size(), 3000u);
    for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], static_cast<int>(i));
}

}  // namespace
}  // namespace r326
