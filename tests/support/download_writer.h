#pragma once
// Writes realistic Pentax R-326N downloads for the tests and benchmarks:
// CR LF line ends, a station block every `pointsPerStation` points,
// survey-sized values from a fixed-seed random source.

#include <cstddef>
#include <cstdio>
#include <string>

namespace r326 {

// How a generated download names its stations and points: 0 names every one
// apart (stations ST0000, ST0001, ..., points 10000, 10001, ...); n > 0
// cycles through the first n of those names, so that repeated setups of a
// station and the same point names in every setup can be measured. The
// observed values are the same either way.
struct DownloadNames {
    long stations = 0;
    long points = 0;
};

// The whole download of `points` point blocks as text.
std::string GeneratedDownload(long points, long pointsPerStation);

// Writes that download to `path`; returns its size in bytes, or 0 when the
// file cannot be written.
std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation,
                          DownloadNames names = {});

// Writes the same download to `file` with `lineEnd` ("\r\n" or "\n") after
// every line; false when a write fails.
bool WriteDownload(std::FILE* file, long points, long pointsPerStation, const char* lineEnd,
                   DownloadNames names = {});

}  // namespace r326
