#pragma once
// TDoubleArray: the class library's indexed array of doubles. Values are
// stored in order; the first has index LowerBound(), the last
// LowerBound() + Count() - 1. Reading never adds storage or moves anything.

#include <cstdint>
#include <initializer_list>
#include <vector>

class TDoubleArray {
public:
    TDoubleArray() = default;
    explicit TDoubleArray(std::initializer_list<double> values, std::int32_t lowerBound = 0)
        : lowerBound_(lowerBound), values_(values)
    {
    }

    // Appends `value` behind the last stored value.
    void Add(double value) { values_.push_back(value); }

    // Index of the first stored value.
    std::int32_t LowerBound() const { return lowerBound_; }
    // Number of values stored.
    std::uint32_t Count() const { return static_cast<std::uint32_t>(values_.size()); }

    // The value at `index`, which must lie from LowerBound() to
    // LowerBound() + Count() - 1.
    double operator[](std::int32_t index) const
    {
        return values_[static_cast<std::size_t>(static_cast<std::int64_t>(index) - lowerBound_)];
    }

private:
    std::int32_t lowerBound_ = 0;
    std::vector<double> values_;
};
