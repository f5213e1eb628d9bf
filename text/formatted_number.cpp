#include "text/formatted_number.h"

#include <cstddef>
#include <cstdio>

namespace r326 {

namespace {

// Room for the texts a message states (a fixed decimal of a coordinate);
// longer ones are written a second time into room of their own size.
constexpr std::size_t kUsualFormattedSize = 64;

}  // namespace

std::string Formatted(const char* format, double value)
{
    char text[kUsualFormattedSize];
    const int length = std::snprintf(text, sizeof text, format, value);
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < sizeof text) return std::string(text, length);
    std::string whole(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(whole.data(), whole.size(), format, value);
    whole.pop_back();
    return whole;
}

}  // namespace r326
