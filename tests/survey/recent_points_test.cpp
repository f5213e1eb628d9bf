// The flat memory of recent names against a plain list that does the same
// by brute force, and its edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "survey/recent_points.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// The behaviour by brute force: the most recent name last.
class ListMemory {
public:
    explicit ListMemory(std::size_t capacity) : capacity_(capacity) {}
    void Put(const std::string& name, int value)
    {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [&name](const auto& e) { return e.first == name; });
        if (found != entries_.end()) entries_.erase(found);
        else if (entries_.size() == capacity_) entries_.pop_front();
        entries_.emplace_back(name, value);
    }
    const int* Find(const std::string& name) const
    {
        for (const auto& entry : entries_)
            if (entry.first == name) return &entry.second;
        return nullptr;
    }
    std::size_t Size() const { return entries_.size(); }

private:
    std::size_t capacity_;
    std::list<std::pair<std::string, int>> entries_;
};

struct MixCase {
    const char* name;
    std::size_t capacity;
    int names;  // distinct names drawn from
    int steps;
};
R326_PRINT_ROW_BY_NAME(MixCase)

class RecentPointsTest : public testing::TestWithParam<MixCase> {};

// Names whose slots the mixes prefetch at each step among those the memory
// forgets next: more than the smallest capacities hold.
constexpr std::size_t kForgottenAhead = 8;

TEST_P(RecentPointsTest, RemembersWhatAListOfTheLastNamesRemembers)
{
    const MixCase& c = GetParam();
    RecentPoints<int> memory(c.capacity);
    ListMemory expected(c.capacity);
    std::mt19937 random(326);
    std::uniform_int_distribution<int> pick(0, c.names - 1);
    for (int step = 0; step < c.steps; ++step) {
        const std::string name = "P" + std::to_string(pick(random));
        // Prefetching, the names ahead and those to be forgotten, changes
        // nothing the memory holds.
        memory.Prefetch(name);
        memory.PrefetchForgotten(kForgottenAhead);
        if (step % 3 == 2) {
            const int* found = memory.Find(name);
            const int* wanted = expected.Find(name);
            ASSERT_EQ(found == nullptr, wanted == nullptr) << name << " at step " << step;
            if (found != nullptr) {
                ASSERT_EQ(*found, *wanted) << name;
            }
        } else {
            memory.Put(name, step);
            expected.Put(name, step);
        }
        ASSERT_EQ(memory.Size(), expected.Size());
    }
    // Every name is still where the list says, at the end.
    for (int n = 0; n < c.names; ++n) {
        const std::string name = "P" + std::to_string(n);
        const int* found = memory.Find(name);
        const int* wanted = expected.Find(name);
        ASSERT_EQ(found == nullptr, wanted == nullptr) << name;
        if (found != nullptr) {
            EXPECT_EQ(*found, *wanted) << name;
        }
    }
}

// Small capacities churn through eviction and the table's backward shifts;
// the large one grows through every doubling first.
const MixCase kMixCases[] = {
    {"CapacityOne", 1, 5, 2000},
    {"FewNamesFit", 64, 40, 5000},
    {"ChurnPastCapacity", 37, 200, 20000},
    {"GrowsThenChurns", 3000, 5000, 30000},
};

INSTANTIATE_TEST_SUITE_P(Mixes, RecentPointsTest, testing::ValuesIn(kMixCases), CaseName());

// Names whose hashes agree in the 32 bits the table keeps (so in their
// home slot too, at every table size): P1218781 and P1442490, P1218780 and
// P1442491. Only comparing the names tells them apart.
struct SameHashCase {
    const char* name;
    std::size_t capacity;
    std::vector<std::pair<const char*, int>> puts;
    std::vector<std::pair<const char*, int>> finds;  // kAbsent: not remembered
    const char* order;                               // least recent first
};
R326_PRINT_ROW_BY_NAME(SameHashCase)
constexpr int kAbsent = -1;

class RecentPointsSameHashTest : public testing::TestWithParam<SameHashCase> {};

TEST_P(RecentPointsSameHashTest, TellsNamesApartAndForgetsTheLeastRecent)
{
    const SameHashCase& c = GetParam();
    RecentPoints<int> memory(c.capacity);
    for (const auto& [name, value] : c.puts) memory.Put(name, value);
    for (const auto& [name, value] : c.finds) {
        const int* found = memory.Find(name);
        EXPECT_EQ(found == nullptr ? kAbsent : *found, value) << name;
    }
    std::string order;
    memory.ForEach([&order](std::string_view name, int) {
        order += (order.empty() ? "" : " ") + std::string(name);
    });
    EXPECT_EQ(order, c.order);
}

const SameHashCase kSameHashCases[] = {
    {"BothKept", 4, {{"P1218781", 1}, {"P1442490", 2}},
     {{"P1218781", 1}, {"P1442490", 2}, {"P1218780", kAbsent}}, "P1218781 P1442490"},
    {"SecondFoundOnlyByName", 4, {{"P1442490", 2}},
     {{"P1218781", kAbsent}, {"P1442490", 2}}, "P1442490"},
    {"StoredAgainReplacesItsOwn", 4, {{"P1218781", 1}, {"P1442490", 2}, {"P1442490", 3}},
     {{"P1218781", 1}, {"P1442490", 3}}, "P1218781 P1442490"},
    {"FirstForgottenSecondMovesBack", 2, {{"P1218781", 1}, {"P1442490", 2}, {"X", 3}},
     {{"P1218781", kAbsent}, {"P1442490", 2}, {"X", 3}}, "P1442490 X"},
    {"RefreshedFirstOutlivesSecond", 2,
     {{"P1218781", 1}, {"P1442490", 2}, {"P1218781", 3}, {"X", 4}},
     {{"P1218781", 3}, {"P1442490", kAbsent}, {"X", 4}}, "P1218781 X"},
    {"TwoPairsChurn", 3,
     {{"P1218781", 1}, {"P1218780", 2}, {"P1442490", 3}, {"P1442491", 4}, {"P1218781", 5}},
     {{"P1218781", 5}, {"P1218780", kAbsent}, {"P1442490", 3}, {"P1442491", 4}},
     "P1442490 P1442491 P1218781"},
};

INSTANTIATE_TEST_SUITE_P(Collisions, RecentPointsSameHashTest, testing::ValuesIn(kSameHashCases),
                         CaseName());

TEST(RecentPoints, StoringANameAgainMakesItTheMostRecent)
{
    RecentPoints<int> memory(2);
    memory.Put("A", 1);
    memory.Put("B", 2);
    memory.Put("A", 3);  // B is now the least recent
    memory.Put("C", 4);
    ASSERT_NE(memory.Find("A"), nullptr);
    EXPECT_EQ(*memory.Find("A"), 3);
    EXPECT_EQ(memory.Find("B"), nullptr);
    EXPECT_EQ(*memory.Find("C"), 4);
    EXPECT_TRUE(memory.Forgotten());
    EXPECT_EQ(memory.Size(), 2u);
}

TEST(RecentPoints, NamesUpToThirtyOneBytesAreKeptWhole)
{
    RecentPoints<int> memory(4);
    const std::string longest(kNameBytes, 'x');
    memory.Put(longest, 1);
    memory.Put(longest.substr(1), 2);  // differs only in length
    memory.Put(longest + "y", 3);      // too long: not stored
    EXPECT_EQ(*memory.Find(longest), 1);
    EXPECT_EQ(*memory.Find(longest.substr(1)), 2);
    EXPECT_EQ(memory.Find(longest + "y"), nullptr);
    EXPECT_EQ(memory.Size(), 2u);
    memory.Put(std::string("a\0b", 3), 4);  // bytes, not C strings
    EXPECT_EQ(memory.Find("a"), nullptr);
    EXPECT_EQ(*memory.Find(std::string("a\0b", 3)), 4);
}

// Clear at every size the memory reaches: full (its room kept), then with
// three names in a room for a thousand (the room given back); after each,
// no name is found and the memory fills and forgets from the start again.
TEST(RecentPoints, ClearForgetsEveryNameAndStartsTheOrderAgain)
{
    constexpr int kCapacity = 1000;
    RecentPoints<int> memory(kCapacity);
    const auto name = [](int i) { return "P" + std::to_string(i); };
    for (const int stored : {kCapacity + 1, 3, 3}) {
        for (int i = 0; i < stored; ++i) memory.Put(name(i), i);
        memory.Clear();
        EXPECT_EQ(memory.Size(), 0u);
        for (int i = 0; i < stored; ++i) EXPECT_EQ(memory.Find(name(i)), nullptr) << name(i);
        std::string_view oldest;
        EXPECT_EQ(memory.Oldest(oldest), nullptr);
    }
    EXPECT_TRUE(memory.Forgotten());  // the first round forgot P0
    for (int i = 0; i <= kCapacity; ++i) memory.Put(name(i + 5000), i);
    EXPECT_EQ(memory.Size(), 1000u);
    EXPECT_EQ(memory.Find("P5000"), nullptr);
    ASSERT_NE(memory.Find("P5001"), nullptr);
    EXPECT_EQ(*memory.Find("P5001"), 1);
    EXPECT_EQ(*memory.Find("P6000"), 1000);
    std::string_view oldest;
    ASSERT_NE(memory.Oldest(oldest), nullptr);
    EXPECT_EQ(oldest, "P5001");
}

}  // namespace

}  // namespace r326
