#pragma once
// Names parameterised test cases after the `name` member of their row, and
// prints a row by that name in test listings.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace r326 {

struct CaseName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

// Declares PrintTo for a row type, in the row type's own namespace.
#define R326_PRINT_ROW_BY_NAME(Row) \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

}  // namespace r326
