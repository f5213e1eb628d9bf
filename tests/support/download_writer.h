#pragma once
// Writes realistic Pentax R-326N downloads for the tests and benchmarks:
// CR LF line ends, a station block every `pointsPerStation` points,
// survey-sized values from a fixed-seed random source.

#include <cstddef>
#include <cstdio>
#include <string>

namespace r326 {

// The whole download of `points` point blocks as text.
std::string GeneratedDownload(long points, long pointsPerStation);

// Writes that download to `path`; returns its size in bytes, or 0 when the
// file cannot be written.
std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation);

// Writes the same download to `file` with `lineEnd` ("\r\n" or "\n") after
// every line; false when a write fails.
bool WriteDownload(std::FILE* file, long points, long pointsPerStation, const char* lineEnd);

}  // namespace r326
