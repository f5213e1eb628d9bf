#pragma once
// Writes realistic Pentax R-326N downloads for the benchmarks: CR LF line
// ends, a station block every `pointsPerStation` points, survey-sized values.

#include <string>

namespace r326 {

// Writes a download of `points` point blocks to `path`; returns its size in
// bytes, or 0 when the file cannot be written.
std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation);

}  // namespace r326
