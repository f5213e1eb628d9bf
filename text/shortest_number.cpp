#include "text/shortest_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace r326 {

namespace {

// Decimals of the quick way: survey values carry up to 4 (0.1 mm, 1 cc).
constexpr int kMaxDecimals = 6;
constexpr double kScale = 1e6;  // 10^kMaxDecimals
// Most digits for which the decimal found is the only one of at most
// kMaxDecimals places that reads back as the value: below 10^15 two such
// decimals lie further apart than the doubles near them.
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

// A nonzero value that is a decimal of at most kMaxDecimals places: its
// digits and its places, the fewest that write it.
struct ShortDecimal {
    std::uint64_t digits;
    int decimals;
};

// Whether `magnitude` (not negative) is the double of a nonzero decimal of
// at most kMaxDecimals places below 10^15 when scaled. One multiplication
// and one division test every number of places at once: the decimal of
// kMaxDecimals places nearest the value is the only candidate, and the
// fewest places that write it follow from its trailing zeros.
bool FindShortDecimal(double magnitude, ShortDecimal& decimal)
{
    const double scaled = magnitude * kScale;
    if (!(scaled < static_cast<double>(kMaxDigitsValue))) return false;
    // The nearest integer: where a decimal of this many places reads back
    // as the value, `scaled` lies within an ulp of it.
    std::uint64_t m = static_cast<std::uint64_t>(scaled + 0.5);
    // One correctly rounded division: the double the decimal reads back as.
    if (m == 0 || static_cast<double>(m) / kScale != magnitude) return false;
    int decimals = kMaxDecimals;
    while (decimals > 0 && m % 10 == 0) {
        m /= 10;
        --decimals;
    }
    decimal = {m, decimals};
    return true;
}

// Room for the digits of a short decimal (below 10^15).
constexpr std::size_t kDigitsSize = 20;

// Writes the decimal in fixed form, signed when `negative`: its digits as
// std::to_chars writes an integer, the point put in its place, a zero
// before a point at the front.
char* WriteFixed(char* out, const ShortDecimal& decimal, bool negative)
{
    char digits[kDigitsSize];
    const auto count = static_cast<int>(
        std::to_chars(digits, digits + sizeof digits, decimal.digits).ptr - digits);
    if (negative) *out++ = '-';
    if (decimal.decimals == 0) {
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        return out + count;
    }
    const int whole = count - decimal.decimals;
    if (whole > 0) {
        std::memcpy(out, digits, static_cast<std::size_t>(whole));
        out += whole;
        *out++ = '.';
        std::memcpy(out, digits + whole, static_cast<std::size_t>(decimal.decimals));
        return out + decimal.decimals;
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = whole; i < 0; ++i) *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
}

}  // namespace

char* WriteShortestNumber(char* out, double value)
{
    ShortDecimal decimal{};
    if (!FindShortDecimal(std::fabs(value), decimal))
        return std::to_chars(out, out + kShortestNumberSize, value).ptr;
    // Fixed or scientific, whichever is shorter, as to_chars chooses.
    const int digitCount = DigitCount(decimal.digits);
    const int wholeDigits = digitCount > decimal.decimals ? digitCount - decimal.decimals : 1;
    const int fixedLength = wholeDigits + (decimal.decimals > 0 ? decimal.decimals + 1 : 0);
    std::uint64_t significant = decimal.digits;
    while (significant % 10 == 0) significant /= 10;
    const int exponent = digitCount - 1 - decimal.decimals;
    if (ScientificLength(DigitCount(significant), exponent) < fixedLength)
        return std::to_chars(out, out + kShortestNumberSize, value).ptr;
    return WriteFixed(out, decimal, value < 0);
}

char* WritePlainNumber(char* out, double value)
{
    ShortDecimal decimal{};
    if (!FindShortDecimal(std::fabs(value), decimal))
        return std::to_chars(out, out + kPlainNumberSize, value, std::chars_format::fixed).ptr;
    return WriteFixed(out, decimal, value < 0);
}

char* WriteRoundedNumber(char* out, double value, int decimals)
{
    char* end = std::to_chars(out, out + kPlainNumberSize, value, std::chars_format::fixed, decimals).ptr;
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    if (end - out == 2 && out[0] == '-' && out[1] == '0') {  // "-0": a value that rounds to zero
        out[0] = '0';
        end = out + 1;
    }
    return end;
}

}  // namespace r326
