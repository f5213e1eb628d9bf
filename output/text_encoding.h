#pragma once
// The record's texts are single bytes; the outputs are UTF-8, each byte
// taken as the Latin-1 character of the same code.

#include <cstddef>
#include <string>

namespace r326 {

void AppendLatin1AsUtf8(std::string& out, unsigned char byte);

// The zero-terminated text of a field of `size` bytes, as UTF-8.
std::string FieldAsUtf8(const char* field, std::size_t size);

}  // namespace r326
