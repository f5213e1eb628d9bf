#pragma once
// The values of a download line: tag search, texts and numbers.

#include <cstddef>

namespace r326 {

// Length of every tag, colon included ("STA:", "PPT:", ...).
inline constexpr std::size_t kTagLength = 4;

// The first occurrence of the four-character `tag` (no zero among its
// characters), with exactly that case, in the zero-terminated `line`;
// nullptr when the line does not hold it.
const char* FindTag(const char* line, const char* tag);

// Stores the zero-terminated `value` in the text field `field` of `width`
// bytes: at most width - 1 characters (a longer value is cut), then zeros
// up to the end of the field.
void StoreText(char* field, std::size_t width, const char* value);

// The number at the start of `value`: blanks and tabs skipped, then the
// longest prefix of the form [sign] digits [. digits] [e|E [sign] digits]
// (digits on at least one side of the point), correctly rounded to the
// nearest double; whatever follows is ignored. No prefix gives 0.0. A value
// beyond the double range gives an infinity of its sign, one below it a zero
// of its sign. The decimal point is always '.', whatever the locale.
double ScanNumber(const char* value);

// What the prefix that ScanNumber converts holds: no prefix at all (the
// value reads as 0.0), digits that are all zero, or a nonzero digit (so a
// result of zero means the value lies below the double range).
enum class NumberDigits { None, Zeros, Nonzero };

// The digits of the number at the start of `value`, by ScanNumber's rule.
NumberDigits ScanNumberDigits(const char* value);

}  // namespace r326
