/*
 * Tests the helpers that read a number, find a tag and fill a text field. One table of texts with
 * their expected doubles drives ScanNumber twice, first as a parameterized suite and then under
 * three other rounding modes. Generated texts compare it with std::from_chars as an independent
 * reference. The rounding control is state that outlives a test, so the tests that change it
 * collect their results, put it back and only then compare.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "import/download_fields.h"
#include "tests/exact_double.h"

namespace r326 {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
    std::string value;
    double expected;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a row
// would be shown as the raw bytes of the struct.
[[maybe_unused]] void PrintTo(const NumberCase& row, std::ostream* os) { *os << '"' << row.value << '"'; }

// Bit-for-bit comparison, so that the sign of a zero counts.

const NumberCase kNumberCases[] = {
    {"1.5", 1.5},
    {"  \t-2.25xyz", -2.25},
    {"+3", 3.0},
    {"12.5", 12.5},
    {"0.1", 0.1},
    {"5.", 5.0},
    {".5", 0.5},
    {"-.5", -0.5},
    {"1e3", 1000.0},
    {"1E+3", 1000.0},
    {"1.5e-2", 0.015},
    {"2e", 2.0},
    {"2e+", 2.0},
    {"2E-x", 2.0},
    {"1,5", 1.0},
    {"0x1A", 0.0},
    {"inf", 0.0},
    {"nan", 0.0},
    {"abc", 0.0},
    {"", 0.0},
    {".", 0.0},
    {"-", 0.0},
    {"+.e5", 0.0},
    {"\n5", 0.0},
    {"- 5", 0.0},
    {"-0", -0.0},
    {"-0.000", -0.0},
    {"1e400", kInf},
    {"-1e400", -kInf},
    {"1e99999999999999999999", kInf},
    {"1e-400", 0.0},
    {"-1e-400", -0.0},
    {"4.9e-324", 4.9406564584124654e-324},
    {"1000e-326", 1e-323},
    {"0.0001e312", 1e308},
    {"0.00000000000000000000000000001e-300", 0.0},
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"1.7976931348623159e308", kInf},
    {std::string("1") + std::string(189, '0'), 1e189},
    {std::string("0.") + std::string(188, '0') + "1", 1e-189},
    {"9007199254740993", 9007199254740992.0},  // halfway: rounds to even
    {"9007199254740993.0000000000000000000000001", 9007199254740994.0},
};

class ScanNumberTest : public testing::TestWithParam<NumberCase> {};

// Text behind the number does not spoil it: "1.5e-2" reads as 0.015, but "2E-x" stays 2.0 because
// no digit follows the exponent's sign, and "0x1A" ends at the x and gives 0.0.
TEST_P(ScanNumberTest, ScansTheLongestDecimalPrefix)
{
    const NumberCase& c = GetParam();
    const double got = ScanNumber(c.value.c_str());
    EXPECT_TRUE(SameBits(got, c.expected)) << "'" << c.value << "' gave " << got;
}

INSTANTIATE_TEST_SUITE_P(Values, ScanNumberTest, testing::ValuesIn(kNumberCases));

// The host's process may round another way; the numbers read stay the
// nearest doubles, and the host's rounding mode is left as it was.
TEST(ScanNumber, RoundsToNearestWhateverTheCallerRounds)
{
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        // A nonzero result means the mode was not set, and the pass would then prove nothing about
        // it.
        ASSERT_EQ(std::fesetround(mode), 0);
        std::vector<double> got;
        for (const NumberCase& c : kNumberCases) got.push_back(ScanNumber(c.value.c_str()));
        // Taken before the reset below, which would hide a mode that ScanNumber had changed.
        const int after = std::fegetround();
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(after, mode);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(SameBits(got[i], kNumberCases[i].expected))
                << "mode " << mode << ": '" << kNumberCases[i].value << "' gave " << got[i];
    }
}

#if defined(__SSE2__)
// A host that sets the SSE rounding control alone (as _MM_SET_ROUNDING_MODE
// does), leaving the x87 control word at nearest.
TEST(ScanNumber, RoundsToNearestUnderTheSseRoundingControlAlone)
{
    // The whole register is saved, because it holds exception flags and masks besides the rounding
    // bits.
    const unsigned saved = _mm_getcsr();
    _MM_SET_ROUNDING_MODE(_MM_ROUND_UP);
    const double tenth = ScanNumber("0.1");
    const double reading = ScanNumber("123.4567");
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    // Only the rounding bits are compared, since inexact arithmetic may have raised status flags
    // in the same register.
    EXPECT_EQ(after & _MM_ROUND_MASK, static_cast<unsigned>(_MM_ROUND_UP));
    EXPECT_TRUE(SameBits(tenth, 0.1));
    EXPECT_TRUE(SameBits(reading, 123.4567));
}
#endif

TEST(ScanNumber, AgreesWithFromCharsOnSurveyReadings)
{
    // Readings of every shape a download carries, from a fixed generator:
    // signs, integer and fraction lengths up to 20 digits, and exponents.
    std::uint64_t state = 326;
    auto next = [&state](std::uint64_t range) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The low bits of such a generator repeat after short periods, so the draw uses the upper
        // 31 bits.
        return (state >> 33) % range;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text = next(4) == 0 ? "-" : "";
        // The loop draws its length once, in the initializer: 0 to 11 digits, so the integer part
        // may be missing.
        for (std::uint64_t d = next(12); d > 0; --d) text += static_cast<char>('0' + next(10));
        if (next(3) != 0) {
            text += '.';
            for (std::uint64_t d = next(21); d > 0; --d) text += static_cast<char>('0' + next(10));
        }
        // About one text in ten gets an exponent, from e-20 to e19.
        if (next(10) == 0) text += "e" + std::to_string(static_cast<int>(next(40)) - 20);
        double expected = 0.0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), expected);
        // Texts without a digit, such as "", "-" or ".", are rejected by from_chars and skipped;
        // the table above has rows for them.
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) continue;
        ASSERT_TRUE(SameBits(ScanNumber(text.c_str()), expected)) << "'" << text << "'";
    }
}

TEST(FindTag, FirstOccurrenceWithExactCase)
{
    const char* line = "  RTD:1 RTD:2";
    // Both arguments are char pointers, so EXPECT_EQ compares addresses: the result must point
    // into the line itself, at the first tag, two characters in.
    EXPECT_EQ(FindTag(line, "RTD:"), line + 2);
    EXPECT_EQ(FindTag("  rtd:1", "RTD:"), nullptr);
    EXPECT_EQ(FindTag("RTD", "RTD:"), nullptr);
    EXPECT_EQ(FindTag("", "RTD:"), nullptr);
}

TEST(StoreText, CutsToWidthAndZeroFillsTheField)
{
    char field[4];
    // A nonzero fill exposes any byte that StoreText leaves unwritten.
    std::memset(field, 'Z', sizeof field);
    StoreText(field, sizeof field, "ABCDEFG");
    // The explicit lengths keep the NULs in the comparison. A width of 4 leaves room for three
    // characters and the terminator.
    EXPECT_EQ(std::string(field, sizeof field), std::string("ABC\0", 4));
    // The field still holds "ABC", so a store that wrote just "Q" and one NUL would leave the C
    // behind.
    StoreText(field, sizeof field, "Q");
    EXPECT_EQ(std::string(field, sizeof field), std::string("Q\0\0\0", 4));
    StoreText(field, sizeof field, "");
    EXPECT_EQ(std::string(field, sizeof field), std::string(4, '\0'));
}

}  // namespace

}  // namespace r326
