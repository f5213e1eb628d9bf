/*
 * Splits a header line into key and value, and reads the collected entries back by key or as one
 * title. HeaderEntry cuts at the first colon; when the part before it is no valid key, the whole
 * line becomes free text under an empty key, so no line is lost.
 */
#include "reading/download_header.h"

#include <cctype>

namespace r326 {

namespace {

bool IsKeyChar(char c)
{
    // isalnum is undefined for negative values, which Latin-1 letters are where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == ' ' || c == '_' || c == '-' || c == '.';
}

bool IsKey(std::string_view key)
{
    if (key.empty() || key.size() > kMaxHeaderKey) return false;
    if (!std::isalnum(static_cast<unsigned char>(key[0]))) return false;
    for (const char c : key)
        if (!IsKeyChar(c)) return false;
    return true;
}

bool SameInAnyCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::pair<std::string, std::string> HeaderEntry(std::string_view line)
{
    // "Job : A:7" gives ("Job", "A:7").
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {std::string(), std::string(line)};
    std::string_view key = line.substr(0, colon);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    if (!IsKey(key)) return {std::string(), std::string(line)};
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    return {std::string(key), std::string(value)};
}

std::string MetadataValue(const DownloadMetadata& metadata, std::string_view key)
{
    // An empty `key` finds the first free-text line.
    for (const auto& [entryKey, value] : metadata)
        if (SameInAnyCase(entryKey, key)) return value;
    return {};
}

std::string MetadataTitle(const DownloadMetadata& metadata)
{
    std::string title;
    for (const auto& entry : metadata) {
        // Skipped before the separator, so "KEY:" without a value adds no stray comma.
        if (entry.second.empty()) continue;
        if (!title.empty()) title += ", ";
        title += entry.second;
    }
    return title;
}

}  // namespace r326
