/*
 * Appends text and number fields to a row the caller owns; separators and line ends are the
 * caller's.
 */
#include "writers/point_list_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/csv.h"
#include "text/text_encoding.h"

namespace r326 {

void AppendPointText(std::string& line, std::string_view bytes)
{
    std::string utf8;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (const char byte : bytes) AppendLatin1AsUtf8(utf8, static_cast<unsigned char>(byte));
    AppendCsvField(line, utf8);
}

void AppendFixedDecimals(std::string& line, double value, int decimals)
{
    if (!std::isfinite(value)) return;
    decimals = std::clamp(decimals, 0, kMaxPointDecimals);
    // Large enough for any finite double in fixed notation at 9 decimals.
    char text[340];
    // At 4 decimals -0.00004 prints as "-0.0000" and loses its sign below; -0.00006 prints as
    // "-0.0001" and keeps it.
    int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (length <= 0) return;
    const std::string_view written(text, static_cast<std::size_t>(length));
    // "-0.0000": the value rounds to zero.
    if (written.front() == '-' && written.find_first_not_of("-0.") == std::string_view::npos)
        line.append(written.substr(1));
    else
        line.append(written);
}

}  // namespace r326
