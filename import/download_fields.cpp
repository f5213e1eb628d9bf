#include "download_fields.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipDigits(const char* p)
{
    while (IsDigit(*p)) ++p;
    return p;
}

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

}  // namespace

const char* FindTag(const char* line, const char* tag)
{
    return std::strstr(line, tag);
}

void StoreText(char* field, std::size_t width, const char* value)
{
    const std::size_t length = strnlen(value, width - 1);
    std::memcpy(field, value, length);
    std::memset(field + length, 0, width - length);
}

double ScanNumber(const char* value)
{
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;

    // from_chars takes a minus sign but not a plus sign.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    const char* first = negative ? p - 1 : p;

    p = SkipDigits(p);
    bool hasDigits = p > digits;
    if (*p == '.') {
        const char* fraction = SkipDigits(p + 1);
        hasDigits = hasDigits || fraction > p + 1;
        if (hasDigits) p = fraction;
    }
    if (!hasDigits) return 0.0;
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

    double result = 0.0;
    const std::from_chars_result scanned =
        std::from_chars(first, p, result, std::chars_format::general);
    if (scanned.ec == std::errc::result_out_of_range) {
        const std::int64_t exponent = exponentStart ? ScanExponent(exponentStart, p) : 0;
        const bool overflow = OrderOfMagnitude(digits, mantissaEnd, exponent) > 0;
        result = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) result = -result;
    }
    return result;
}
