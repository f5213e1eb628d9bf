#include "shortest_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace r326 {

namespace {

// Most decimals tried: survey values carry up to 4 (0.1 mm, 1 cc).
constexpr int kMaxDecimals = 6;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr std::uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
// Most significant digits for which the decimal found is the only shortest
// one: below 10^15 no other decimal of as few digits reads back as the value.
constexpr std::uint64_t kMaxDigitsValue = 1000000000000000;  // 10^15

int DigitCount(std::uint64_t n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Length of the scientific text of `digits` significant digits with a
// decimal exponent of `exponent` (at least two exponent digits).
int ScientificLength(int digits, int exponent)
{
    const int magnitude = exponent < 0 ? -exponent : exponent;
    return (digits > 1 ? digits + 1 : 1) + 2 + (magnitude >= 100 ? 3 : 2);
}

// Whether `magnitude` is the double of a decimal with `decimals` places
// below 10^15 when scaled; the decimal's digits go to `m`.
bool IsDecimalOfPlaces(double magnitude, int decimals, std::uint64_t& m)
{
    const double scaled = magnitude * kPowersOfTen[decimals];
    if (!(scaled < static_cast<double>(kMaxDigitsValue))) return false;
    // The nearest integer: where a decimal of this many places reads back
    // as the value, `scaled` lies within an ulp of it.
    m = static_cast<std::uint64_t>(scaled + 0.5);
    return static_cast<double>(m) / kPowersOfTen[decimals] == magnitude;
}

}  // namespace

char* WriteShortestNumber(char* out, double value)
{
    const double magnitude = std::fabs(value);
    std::uint64_t m = 0;
    // A decimal of fewer places is one of the most places too: one test
    // sends every computed value straight to the general way.
    if (!IsDecimalOfPlaces(magnitude, kMaxDecimals, m))
        return std::to_chars(out, out + kShortestNumberSize, value).ptr;
    for (int decimals = 0; decimals <= kMaxDecimals; ++decimals) {
        if (!IsDecimalOfPlaces(magnitude, decimals, m)) continue;
        if (m == 0) break;  // zeros go the general way, which keeps their sign

        // value is m / 10^decimals, the shortest decimal: compare the fixed
        // and scientific lengths as to_chars does.
        const std::uint64_t whole = m / kIntegerPowersOfTen[decimals];
        const std::uint64_t fraction = m % kIntegerPowersOfTen[decimals];
        const int fixedLength = DigitCount(whole) + (decimals > 0 ? decimals + 1 : 0);
        std::uint64_t significant = m;
        while (significant % 10 == 0) significant /= 10;
        const int digits = DigitCount(significant);
        const int exponent = DigitCount(m) - 1 - decimals;
        if (ScientificLength(digits, exponent) < fixedLength) break;

        if (value < 0) *out++ = '-';
        out = std::to_chars(out, out + kShortestNumberSize, whole).ptr;
        if (decimals > 0) {
            *out++ = '.';
            char* end = out + decimals;
            std::uint64_t rest = fraction;
            for (char* p = end; p > out;) {
                *--p = static_cast<char>('0' + rest % 10);
                rest /= 10;
            }
            out = end;
        }
        return out;
    }
    return std::to_chars(out, out + kShortestNumberSize, value).ptr;
}

}  // namespace r326
