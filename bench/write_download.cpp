// bench_download POINTS FILE [STATIONS]: writes the benchmarks' generated
// download of POINTS point blocks (100 to a station, stations ST0000,
// ST0001, ...) to FILE, for the benchmarks that run whole processes; with
// STATIONS, also a station file ("name,easting,northing,height", metres)
// that gives every one of its stations coordinates.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/station_file.h"
#include "tests/support/download_writer.h"

namespace r326 {

namespace {

// Point blocks to a station, as in every benchmark download.
constexpr long kPointsPerStation = 100;

}  // namespace

int WriteBenchDownload(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_download POINTS FILE [STATIONS]\n");
        return EXIT_FAILURE;
    }
    char* end = nullptr;
    const long points = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || points < 0) {
        std::fprintf(stderr, "bench_download: '%s' is no count of points\n", argv[1]);
        return EXIT_FAILURE;
    }
    if (WriteDownload(argv[2], points, kPointsPerStation) == 0) {
        std::fprintf(stderr, "bench_download: cannot write '%s'\n", argv[2]);
        return EXIT_FAILURE;
    }
    if (argc == 4 && !WriteStationFile(argv[3], StationsOf(points, kPointsPerStation))) {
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
