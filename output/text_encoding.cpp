/*
 * Converts fixed-size fields of single-byte text to UTF-8, byte by byte, up to the first zero or
 * the field's end.
 */
#include "text_encoding.h"

#include <cstring>

namespace r326 {

void AppendLatin1AsUtf8(std::string& out, unsigned char byte)
{
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        // For example, 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

std::string FieldAsUtf8(const char* field, std::size_t size)
{
    std::string text;
    const std::size_t length = strnlen(field, size);
    for (std::size_t i = 0; i < length; ++i)
        AppendLatin1AsUtf8(text, static_cast<unsigned char>(field[i]));
    return text;
}

}  // namespace r326
