#pragma once
// The header of a download: the lines before its first block that open no
// block (job, date, instrument, units, ...), which the plug-in passes over
// and the host keeps as metadata. A line "KEY:value" (KEY a short word of
// letters, digits, blanks, '_', '-' or '.', starting with a letter or
// digit) gives the entry (KEY, value) with the blanks after the colon left
// out; any other line is free text: the entry ("", line). Texts are the
// line's bytes as the reader delivered them (Latin-1, as the names).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace r326 {

// Key and value of each header line, in file order.
using DownloadMetadata = std::vector<std::pair<std::string, std::string>>;

// Header lines kept at most; a download with more keeps its first ones.
inline constexpr std::size_t kMaxHeaderLines = 64;
// Longest key of a "KEY:value" line.
inline constexpr std::size_t kMaxHeaderKey = 24;

// The entry of one header line (without its line end).
std::pair<std::string, std::string> HeaderEntry(std::string_view line);

// "value" of the first entry whose key is `key` (in any case); empty when
// there is none.
std::string MetadataValue(const DownloadMetadata& metadata, std::string_view key);

// One line naming the download by its header for a title: the values of
// the entries joined by ", " (free text as it stands), e.g.
// "NORTHFIELD-DRAINAGE, 14-03-2026"; empty for no header.
std::string MetadataTitle(const DownloadMetadata& metadata);

}  // namespace r326
