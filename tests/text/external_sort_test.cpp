// Records sorted in bounded memory: the same order in memory and merged
// from runs on the temporary file, byte records of equal keys in the order
// they came, fixed-size ones each back once; a temporary file it cannot
// create is a failure that says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/case_name.h"
#include "tests/temporary_folder.h"
#include "text/error_kind.h"
#include "text/external_sort.h"

namespace r326 {

namespace {

// Records sort by their first byte; the rest tells equal ones apart.
bool FirstByteBefore(std::string_view a, std::string_view b)
{
    return a.substr(0, 1) < b.substr(0, 1);
}

std::vector<std::string> Merged(ExternalSort& sort)
{
    std::vector<std::string> out;
    sort.Merge([&out](std::string_view record) { out.emplace_back(record); });
    return out;
}

const std::vector<std::string> kAdded = {"c1", "a1", "b1", "",  "a2",
                                         "c2", std::string(70, 'b'), "a3", "b3"};
const std::vector<std::string> kSorted = {"",  "a1", "a2", "a3", "b1",
                                          std::string(70, 'b'), "b3", "c1", "c2"};

TEST(ExternalSort, SortsStablyInMemoryAndFromRuns)
{
    // In memory; a run per record; runs of a few records each.
    for (const std::size_t runBytes : {kSortRunBytes, std::size_t{1}, std::size_t{20}}) {
        ExternalSort sort(FirstByteBefore, "the test's records", runBytes);
        for (const std::string& record : kAdded) sort.Add(record);
        EXPECT_EQ(Merged(sort), kSorted) << runBytes;
        EXPECT_EQ(Merged(sort), kSorted) << runBytes << ", merged again";
        sort.Clear();
        sort.Add("z");
        sort.Add("y");
        EXPECT_EQ(Merged(sort), (std::vector<std::string>{"y", "z"})) << runBytes << ", after Clear";
    }
}

TEST(ExternalSort, WritesRecordsAddedBeforeASortedRunAsTheirOwnRun)
{
    ExternalSort sort(FirstByteBefore, "the test's records");
    sort.Add("b1");
    sort.AddSortedRun("a2b2", 2, 2);
    sort.Add("a3");
    EXPECT_EQ(Merged(sort), (std::vector<std::string>{"a2", "a3", "b1", "b2"}));
    EXPECT_EQ(sort.Size(), 4u);
}

TEST(ExternalSort, MergesManyRunsOfRecordsLongerThanTheirReadBuffer)
{
    // 300 records of 40 KiB, a run each: every read refills its buffer.
    ExternalSort sort(FirstByteBefore, "the test's records", 1);
    for (int i = 0; i < 300; ++i)
        sort.Add(std::string(40u << 10, static_cast<char>('a' + (i * 7) % 26)));
    char last = 0;
    std::size_t count = 0;
    sort.Merge([&](std::string_view record) {
        EXPECT_EQ(record.size(), 40u << 10);
        EXPECT_LE(last, record[0]);
        EXPECT_EQ(record.find_first_not_of(record[0]), std::string_view::npos);
        last = record[0];
        ++count;
    });
    EXPECT_EQ(count, 300u);
}

// A fixed-size record ordered by its key alone; its tag tells equal keys
// apart.
struct Tagged {
    std::uint32_t key;
    std::uint32_t tag;
    bool operator<(const Tagged& other) const { return key < other.key; }
};

struct SortCase {
    const char* name;
    std::uint32_t count;
    std::size_t runBytes;  // 8 bytes a record
    std::uint32_t keys;    // keys drawn from 0 to keys - 1: few of them repeat
};
R326_PRINT_ROW_BY_NAME(SortCase)

class ExternalSortOfTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(ExternalSortOfTest, GivesEveryRecordBackOnceInOrder)
{
    const SortCase& row = GetParam();
    ExternalSortOf<Tagged> sort("cannot sort", row.runBytes);
    std::vector<std::uint32_t> keys;
    std::uint32_t state = 7;
    for (std::uint32_t i = 0; i < row.count; ++i) {
        state = state * 1664525u + 1013904223u;
        keys.push_back((state >> 8) % row.keys);
        sort.Add({keys.back(), i});
    }
    EXPECT_EQ(sort.Size(), row.count);
    std::vector<std::uint32_t> sortedKeys;
    std::vector<bool> seen(row.count, false);
    sort.Merge([&](const Tagged& record) {
        sortedKeys.push_back(record.key);
        ASSERT_LT(record.tag, row.count);
        EXPECT_FALSE(seen[record.tag]) << "tag " << record.tag << " twice";
        seen[record.tag] = true;
        EXPECT_EQ(record.key, keys[record.tag]);
    });
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(sortedKeys, keys);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExternalSortOfTest,
    ::testing::Values(SortCase{"empty", 0, 128, 100}, SortCase{"one", 1, 128, 100},
                      SortCase{"within_memory", 15, 128, 100}, SortCase{"one_full_run", 16, 128, 100},
                      SortCase{"one_over", 17, 128, 100},
                      SortCase{"runs_of_a_few_records", 5000, 56, 50},
                      SortCase{"runs_longer_than_a_merge_buffer", 20000, 49152, 1000000},
                      SortCase{"one_key", 3000, 800, 1}),
    CaseName());

#if !defined(_WIN32)
// A temporary file that cannot be created: the sort's own words first,
// then the system's (TMPDIR: the folder of the temporary files).
TEST(ExternalSortFailure, SaysWhenItCannotCreateItsTemporaryFile)
{
    const TemporaryFolderSet missing(kMissingTemporaryFolder);
    ExternalSortOf<Tagged> sort("cannot index 'a.gpkg'", 16);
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
}
#endif

}  // namespace

}  // namespace r326
