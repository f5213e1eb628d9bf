// bench_download [--reuse STATION_NAMES POINT_NAMES] POINTS FILE [STATIONS]:
// writes the benchmarks' generated download of POINTS point blocks (100 to
// a station, stations ST0000, ST0001, ...) to FILE, for the benchmarks that
// run whole processes; with STATIONS, also a station file
// ("name,easting,northing,height", metres) that gives every one of its
// stations coordinates. With --reuse the setups cycle through the first
// STATION_NAMES station names and the points through the first POINT_NAMES
// point names: a job that sets up on the same stations again and again and
// observes the same point names in every setup.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/station_file.h"
#include "tests/support/download_writer.h"

namespace r326 {

namespace {

// Point blocks to a station, as in every benchmark download.
constexpr long kPointsPerStation = 100;

// The count in `text`, or -1 when it is none (or `least` is more).
long CountOf(const char* text, long least)
{
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    return end == text || *end != '\0' || count < least ? -1 : count;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: bench_download [--reuse STATION_NAMES POINT_NAMES] POINTS FILE [STATIONS]\n");
    return EXIT_FAILURE;
}

}  // namespace

int WriteBenchDownload(int argc, char** argv)
{
    DownloadNames names;
    if (argc > 1 && std::strcmp(argv[1], "--reuse") == 0) {
        if (argc < 4) return Usage();
        names.stations = CountOf(argv[2], 1);
        names.points = CountOf(argv[3], 1);
        if (names.stations < 0 || names.points < 0) {
            std::fprintf(stderr, "bench_download: --reuse takes two counts of names above 0\n");
            return EXIT_FAILURE;
        }
        argc -= 3;
        argv += 3;
    }
    if (argc != 3 && argc != 4) return Usage();
    const long points = CountOf(argv[1], 0);
    if (points < 0) {
        std::fprintf(stderr, "bench_download: '%s' is no count of points\n", argv[1]);
        return EXIT_FAILURE;
    }
    if (WriteDownload(argv[2], points, kPointsPerStation, names) == 0) {
        std::fprintf(stderr, "bench_download: cannot write '%s'\n", argv[2]);
        return EXIT_FAILURE;
    }
    long stations = StationsOf(points, kPointsPerStation);
    if (names.stations > 0) stations = std::min(stations, names.stations);
    if (argc == 4 && !WriteStationFile(argv[3], stations)) {
        std::fprintf(stderr, "bench_download: cannot write '%s'\n", argv[3]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace r326

int main(int argc, char** argv)
{
    return r326::WriteBenchDownload(argc, argv);
}
