// The index of names kept elsewhere: every name added is found as its
// entry through the slots' growth, names not added are not, and names
// that differ only past a zero byte or in case are apart.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "survey/name_index.h"

namespace r326 {

namespace {

struct Indexed {
    std::vector<std::string> names;
    NameIndex index;

    std::size_t Find(std::string_view name) const
    {
        return index.Find(name, [this](std::size_t i) { return std::string_view(names[i]); });
    }
    void Add(std::string name)
    {
        names.push_back(std::move(name));
        index.Add(names.back(), names.size() - 1);
    }
};

TEST(NameIndex, FindsEveryNameAddedAndNoOther)
{
    Indexed indexed;
    EXPECT_EQ(indexed.Find("P1"), NameIndex::kAbsent);  // no slots yet
    const std::vector<std::string> odd = {"", std::string("A\0B", 3), std::string("A\0C", 3), "a", "A"};
    for (const std::string& name : odd) indexed.Add(name);
    // Past several doublings of the slots.
    for (int i = 0; i < 5000; ++i) indexed.Add("P" + std::to_string(i));
    for (std::size_t i = 0; i < indexed.names.size(); ++i) EXPECT_EQ(indexed.Find(indexed.names[i]), i);
    struct Row {
        std::string_view name;
        std::size_t entry;
    };
    const Row rows[] = {
        {"", 0},
        {std::string_view("A\0B", 3), 1},
        {std::string_view("A\0C", 3), 2},
        {"a", 3},
        {"A", 4},
        {"P0", 5},
        {"P4999", 5004},
        {std::string_view("A\0D", 3), NameIndex::kAbsent},
        {"P5000", NameIndex::kAbsent},
        {"p0", NameIndex::kAbsent},
        {"P0 ", NameIndex::kAbsent},
    };
    for (const Row& row : rows) EXPECT_EQ(indexed.Find(row.name), row.entry) << row.name;
}

}  // namespace

}  // namespace r326
