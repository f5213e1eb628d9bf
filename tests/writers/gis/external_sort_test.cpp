// The external sort: every record back once, in order, whether it fits in
// memory or runs through its temporary file; a temporary file it cannot
// create is a failure that says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "text/error_kind.h"
#include "writers/gis/external_sort.h"

namespace r326 {
namespace {

// A record ordered by its key alone; its tag tells equal keys apart.
struct Tagged {
    std::uint32_t key;
    std::uint32_t tag;
    bool operator<(const Tagged& other) const { return key < other.key; }
};

struct SortCase {
    const char* name;
    std::uint32_t count;
    std::size_t runRecords;
    std::uint32_t keys;  // keys drawn from 0 to keys - 1: few of them repeat
};
R326_PRINT_ROW_BY_NAME(SortCase)

class ExternalSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(ExternalSortTest, GivesEveryRecordBackInOrder)
{
    const SortCase& row = GetParam();
    ExternalSort<Tagged> sort(row.runRecords, "cannot sort");
    std::vector<std::uint32_t> keys;
    std::uint32_t state = 7;
    for (std::uint32_t i = 0; i < row.count; ++i) {
        state = state * 1664525u + 1013904223u;
        keys.push_back((state >> 8) % row.keys);
        sort.Add({keys.back(), i});
    }
    EXPECT_EQ(sort.Size(), row.count);
    sort.Sort();
    std::vector<std::uint32_t> sortedKeys;
    std::vector<bool> seen(row.count, false);
    Tagged record{};
    while (sort.Next(record)) {
        sortedKeys.push_back(record.key);
        ASSERT_LT(record.tag, row.count);
        EXPECT_FALSE(seen[record.tag]) << "tag " << record.tag << " twice";
        seen[record.tag] = true;
        EXPECT_EQ(record.key, keys[record.tag]);
    }
    EXPECT_FALSE(sort.Next(record));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(sortedKeys, keys);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExternalSortTest,
    ::testing::Values(SortCase{"empty", 0, 16, 100}, SortCase{"one", 1, 16, 100},
                      SortCase{"within_memory", 15, 16, 100}, SortCase{"one_full_run", 16, 16, 100},
                      SortCase{"one_over", 17, 16, 100},
                      SortCase{"runs_shorter_than_a_merge_buffer", 5000, 7, 50},
                      SortCase{"runs_longer_than_a_merge_buffer", 20000, 4096, 1000000},
                      SortCase{"one_key", 3000, 100, 1}),
    CaseName());

// A temporary file that cannot be created: the sort's own words first,
// then the system's.
TEST(ExternalSortFailure, SaysWhenItCannotCreateItsTemporaryFile)
{
    const char* kept = std::getenv("TMPDIR");
    const std::string before = kept != nullptr ? kept : "";
    ::setenv("TMPDIR", "/nonexistent-r326-folder", 1);
    ExternalSort<Tagged> sort(2, "cannot index 'a.gpkg'");
    sort.Add({1, 0});
    sort.Add({2, 1});
    try {
        sort.Add({3, 2});
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind, ErrorKind::Io);
        EXPECT_EQ(failure.message,
                  "cannot index 'a.gpkg': cannot create a temporary file in /nonexistent-r326-folder:"
                  " No such file or directory");
    }
    if (kept != nullptr)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace r326
