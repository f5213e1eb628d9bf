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

std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    Lcg random;
    std::fprintf(file, "JOB:BENCHMARK\r\nINS:R-326N\r\n");
    for (long i = 0; i < points; ++i) {
        if (i % pointsPerStation == 0)
            std::fprintf(file, "STA:\r\n    ST%04ld\r\nSTC:TP\r\nINH:1.%03lu\r\n",
                         i / pointsPerStation, 400 + random.Next(300));
        std::fprintf(file,
                     "PPT:\r\n    %ld\r\nPPC:%s\r\nPPH:%s\r\nRTH:%lu.%04lu\r\nRTV:%lu.%04lu\r\n"
                     "RTD:%lu.%03lu\r\n",
                     10000 + i, kCodes[random.Next(8)], random.Next(2) ? "1.300" : "2.000",
                     random.Next(400), random.Next(10000), 92 + random.Next(16), random.Next(10000),
                     2 + random.Next(250), random.Next(1000));
    }
    const long size = std::ftell(file);
    std::fclose(file);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace r326
