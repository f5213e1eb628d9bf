/*
 * Produces a synthetic survey download as text: two header lines, then one block per point, with a
 * station block ahead of the first point of each group. The path overload opens the file, hands it
 * to the stream overload with CR LF line ends and turns the outcome into a byte count. The random
 * state is local to each call and starts from a fixed value, so one call does not influence the
 * next.
 */
#include "download_generator.h"

#include <cstdio>

namespace r326 {

namespace {

// A small linear congruential generator: the same download every run.
struct Lcg {
    unsigned long state = 326;
    unsigned long Next(unsigned long range)
    {
        state = state * 6364136223846793005ul + 1442695040888963407ul;
        return (state >> 33) % range;
    }
};

const char* const kCodes[] = {"TRE", "KERB", "MH", "FENCE", "HEDGE", "GULLY", "BLDG", "LP"};

}  // namespace

bool WriteDownload(std::FILE* file, long points, long pointsPerStation, const char* lineEnd)
{
    const char* e = lineEnd;
    Lcg random;
    std::fprintf(file, "JOB:BENCHMARK%sINS:R-326N%s", e, e);
    for (long i = 0; i < points; ++i) {
        // With 100 points to a station, point 200 opens station ST0002 and is itself numbered
        // 10200. `pointsPerStation` must not be zero, because it divides here.
        if (i % pointsPerStation == 0)
            std::fprintf(file, "STA:%s    ST%04ld%sSTC:TP%sINH:1.%03lu%s", e, i / pointsPerStation, e,
                         e, 400 + random.Next(300), e);
        std::fprintf(file, "PPT:%s    %ld%sPPC:%s%sPPH:%s%sRTH:%lu.%04lu%sRTV:%lu.%04lu%sRTD:%lu.%03lu%s",
                     e, 10000 + i, e, kCodes[random.Next(8)], e, random.Next(2) ? "1.300" : "2.000", e,
                     random.Next(400), random.Next(10000), e, 92 + random.Next(16), random.Next(10000),
                     e, 2 + random.Next(250), random.Next(1000), e);
    }
    return std::ferror(file) == 0;
}

std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = WriteDownload(file, points, pointsPerStation, "\r\n");
    // The position has to be read while the stream is still open; the close below can still fail
    // on buffered bytes, and then the size is dropped for 0.
    const long size = std::ftell(file);
    if (std::fclose(file) != 0 || !written) return 0;
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace r326
