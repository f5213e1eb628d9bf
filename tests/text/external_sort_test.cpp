// Byte records sorted in bounded memory: the same order in memory and
// merged from runs on the temporary file, equal keys in the order they came.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "survey/external_sort.h"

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

}  // namespace

}  // namespace r326
