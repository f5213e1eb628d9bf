#pragma once
// Writes realistic Pentax R-326N downloads for the tests and benchmarks:
// CR LF line ends, a station block every `pointsPerStation` points,
// survey-sized values from a fixed-seed random source.

#include <cstddef>
#include <string>

namespace r326 {

// The whole download of `points` point blocks as text.
std::string GeneratedDownload(long points, long pointsPerStation);

// Writes that download to `path`; returns its size in bytes, or 0 when the
// file cannot be written.
std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation);

}  // namespace r326
