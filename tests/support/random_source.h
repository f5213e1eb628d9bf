#pragma once
// The random numbers of the tests and benchmarks: a small linear
// congruential generator with a fixed seed, so every run sees the same
// downloads and bytes.

#include <cstddef>
#include <cstdint>

namespace r326 {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed = kDefaultSeed) : state_(seed) {}

    // A whole number from 0 to range - 1 (range > 0).
    std::uint64_t Next(std::uint64_t range) { return Step() % range; }
    // The same as a count or place, as the string and vector functions take
    // them (std::size_t is 32 bits on the Windows build).
    std::size_t Below(std::size_t range) { return static_cast<std::size_t>(Next(range)); }
    // Any byte value.
    char NextByte() { return static_cast<char>(Step() & kByteMask); }

private:
    // The seed every generated download starts from.
    static constexpr std::uint64_t kDefaultSeed = 326;
    // Knuth's MMIX multiplier and increment.
    static constexpr std::uint64_t kMultiplier = 6364136223846793005u;
    static constexpr std::uint64_t kIncrement = 1442695040888963407u;
    // The high bits of the state are the well-mixed ones.
    static constexpr int kOutputShift = 33;
    static constexpr std::uint64_t kByteMask = 0xFF;

    std::uint64_t Step()
    {
        state_ = state_ * kMultiplier + kIncrement;
        return state_ >> kOutputShift;
    }

    std::uint64_t state_;
};

}  // namespace r326
