#include "import/download_fields.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace r326 {

namespace {

#if defined(__SSE2__)
// The rounding control of the SSE control register, which the double
// arithmetic uses (SSE2 on every target, never x87): both bits clear is
// round to nearest.
constexpr unsigned kSseRoundingControl = 0x6000;

// Round to nearest is the one rounding in which 1 + 2^-60 and 1 - 2^-60
// both give 1: upward rounding lifts the sum, downward and toward zero lower
// the difference. Two additions cost less than reading the control register
// through memory, and they test the very arithmetic the conversion uses.
bool RoundsToNearest()
{
    double one = 1.0;
    double tiny = 0x1p-60;
    // The compiler assumes round to nearest and would fold the sums.
    asm("" : "+x"(one), "+x"(tiny));
    return one + tiny == one - tiny;
}

// Rounds to nearest for its lifetime, then gives the caller its own
// rounding back.
class NearestRounding {
public:
    NearestRounding() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ & ~kSseRoundingControl); }
    ~NearestRounding() { _mm_setcsr(saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    unsigned saved_;
};
#else
bool RoundsToNearest() { return std::fegetround() == FE_TONEAREST; }

class NearestRounding {
public:
    NearestRounding() : saved_(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~NearestRounding() { std::fesetround(saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    int saved_;
};
#endif

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The value of the digit `c`, or 10 or more when `c` is no digit.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// Adds the digits from `p` on to `mantissa`, one decimal place each, and
// gives the end of them. More digits than fit wrap the mantissa.
const char* AddDigits(const char* p, std::uint64_t& mantissa)
{
    std::uint64_t value = mantissa;
    for (unsigned digit; (digit = DigitValue(*p)) < 10; ++p) value = value * 10 + digit;
    mantissa = value;
    return p;
}

const char* SkipDigits(const char* p)
{
    while (IsDigit(*p)) ++p;
    return p;
}

// Powers of ten that doubles hold exactly: 10^0 to 10^22.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPowerOfTen = 22;
// Largest integer up to which every integer is a double: 2^53.
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
// Digits that always fit a 64-bit mantissa.
constexpr int kMaxMantissaDigits = 19;

// Bound on the decimal exponent kept while judging an out-of-range value;
// far beyond any double, and far from overflowing the 64-bit sum.
constexpr std::int64_t kExponentBound = 1'000'000'000;

// Decimal order of magnitude of the leading nonzero digit of a scanned
// number whose digits run from `digits` to `end` (one '.' possibly among
// them) with `exponent` applied; only its sign matters to the caller.
std::int64_t OrderOfMagnitude(const char* digits, const char* end, std::int64_t exponent)
{
    std::int64_t order = exponent;
    const char* point = static_cast<const char*>(std::memchr(digits, '.', end - digits));
    if (point == nullptr) point = end;
    for (const char* p = digits; p < end; ++p) {
        if (*p == '.' || *p == '0') continue;
        return p < point ? order + (point - p) : order - (p - point - 1);
    }
    return order;
}

std::int64_t ScanExponent(const char* p, const char* end)
{
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::int64_t exponent = 0;
    for (; p < end; ++p)
        if (exponent < kExponentBound) exponent = exponent * 10 + (*p - '0');
    return negative ? -exponent : exponent;
}

// The general way for a scanned number: from_chars on the text from
// `first` to `end`, with the IEEE result for a value beyond the double range.
// `digits` and `mantissaEnd` delimit the digits and the point, `exponentStart`
// the exponent (nullptr: none).
[[gnu::noinline]] double ConvertScanned(const char* first, const char* end, const char* digits,
                                        const char* mantissaEnd, const char* exponentStart,
                                        bool negative)
{
    double result = 0.0;
    const std::from_chars_result scanned =
        std::from_chars(first, end, result, std::chars_format::general);
    if (scanned.ec == std::errc::result_out_of_range) {
        const std::int64_t exponent = exponentStart ? ScanExponent(exponentStart, end) : 0;
        const bool overflow = OrderOfMagnitude(digits, mantissaEnd, exponent) > 0;
        result = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) result = -result;
    }
    return result;
}

// The double of `mantissa` (at most 2^53) divided by 10^`fractionDigits`
// (at most 22): both are exact doubles, so under round to nearest one IEEE
// division gives the correctly rounded value, as from_chars would. SSE2
// arithmetic (never x87 extended precision) keeps the division a single
// double rounding on 32-bit Windows too.
double ExactQuotientOf(std::uint64_t mantissa, int fractionDigits)
{
    return static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
}

}  // namespace

const char* FindTag(const char* line, const char* tag)
{
    // The tag's characters are not zero, so the comparison stops at the
    // line's terminating zero and never reads beyond it.
    for (const char* p = line; *p != '\0'; ++p)
        if (p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3]) return p;
    return nullptr;
}

void StoreText(char* field, std::size_t width, const char* value)
{
    // A plain copy: the texts are a few characters, fresh from getline's
    // copy into the line buffer, and three library calls cost more.
    std::size_t i = 0;
    for (; i + 1 < width && value[i] != '\0'; ++i) field[i] = value[i];
    for (; i < width; ++i) field[i] = '\0';
}

namespace {

// ScanNumber for every value: blanks, signs, exponents, long mantissas,
// another rounding mode.
[[gnu::noinline]] double ScanAnyNumber(const char* value)
{
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;

    // from_chars takes a minus sign but not a plus sign.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    const char* first = negative ? p - 1 : p;

    // The digits as one integer mantissa. With more digits than always fit,
    // the mantissa wraps and is not used: from_chars takes over.
    std::uint64_t mantissa = 0;
    p = AddDigits(p, mantissa);
    const auto integerDigits = static_cast<int>(p - digits);
    int fractionDigits = 0;
    if (*p == '.') {
        const char* fraction = AddDigits(p + 1, mantissa);
        fractionDigits = static_cast<int>(fraction - (p + 1));
        if (integerDigits + fractionDigits > 0) p = fraction;
    }
    const int mantissaDigits = integerDigits + fractionDigits;
    if (mantissaDigits == 0) return 0.0;
    const char* mantissaEnd = p;

    const char* exponentStart = nullptr;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            exponentStart = p + 1;
            p = SkipDigits(e);
        }
    }

    // The plug-in runs in its host's process, which may have set another
    // rounding mode (the C library's conversion follows it too): then the
    // number is converted the general way under round to nearest, and the
    // caller's mode is given back.
    if (!RoundsToNearest()) {
        const NearestRounding nearest;
        return ConvertScanned(first, p, digits, mantissaEnd, exponentStart, negative);
    }

    // A mantissa and a power of ten that are both exact doubles: one
    // division, under round to nearest (checked above).
    if (exponentStart == nullptr && mantissaDigits <= kMaxMantissaDigits &&
        mantissa <= kMaxExactMantissa && fractionDigits <= kMaxExactPowerOfTen) {
        const double magnitude = ExactQuotientOf(mantissa, fractionDigits);
        return negative ? -magnitude : magnitude;
    }

    return ConvertScanned(first, p, digits, mantissaEnd, exponentStart, negative);
}

}  // namespace

double ScanNumber(const char* value)
{
    // The plain decimal a download holds, digits with perhaps a point and
    // digits, takes one pass and a division here; every other value, and
    // every value under another rounding, the general scan.
    std::uint64_t mantissa = 0;
    const char* point = AddDigits(value, mantissa);
    const char* end = *point == '.' ? AddDigits(point + 1, mantissa) : point;
    const auto integerDigits = static_cast<int>(point - value);
    const int fractionDigits = end == point ? 0 : static_cast<int>(end - point) - 1;
    // An 'e' or 'E' (the only bytes that give 'e' with the case bit set)
    // may begin an exponent.
    constexpr char kCaseBit = 0x20;
    if (integerDigits > 0 && integerDigits + fractionDigits <= kMaxMantissaDigits &&
        mantissa <= kMaxExactMantissa && fractionDigits <= kMaxExactPowerOfTen &&
        (*end | kCaseBit) != 'e' && RoundsToNearest())
        return ExactQuotientOf(mantissa, fractionDigits);
    return ScanAnyNumber(value);
}

NumberDigits ScanNumberDigits(const char* value)
{
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    const char* end = SkipDigits(p);
    if (*end == '.') end = SkipDigits(end + 1);
    bool any = false;
    bool nonzero = false;
    for (p = digits; p < end; ++p) {
        if (*p == '.') continue;
        any = true;
        nonzero = nonzero || *p != '0';
    }
    if (!any) return NumberDigits::None;
    return nonzero ? NumberDigits::Nonzero : NumberDigits::Zeros;
}

}  // namespace r326
