#include "bench/station_file.h"

#include <cstdio>

namespace r326 {

namespace {

// Where the first station stands, metres.
constexpr long kFirstEasting = 1000;
constexpr long kNorthing = 2000;
constexpr long kHeight = 100;
// Eastward step from one station to the next, metres.
constexpr long kEastingStep = 250;

}  // namespace

long StationsOf(long points, long pointsPerStation)
{
    return (points + pointsPerStation - 1) / pointsPerStation;
}

bool WriteStationFile(const std::string& path, long stations)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fputs("name,easting,northing,height\n", file) >= 0;
    for (long k = 0; k < stations && ok; ++k)
        ok = std::fprintf(file, "ST%04ld,%ld,%ld,%ld\n", k, kFirstEasting + k * kEastingStep,
                          kNorthing, kHeight) > 0;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

}  // namespace r326
