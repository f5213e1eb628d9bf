// generate_download: writes the benchmarks' download of POINTS point blocks
// (100 to a station) to standard output, with CR LF line ends or, given
// "lf", LF line ends.
//
//   generate_download POINTS [lf]

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/download_writer.h"

namespace {

constexpr long kPointsPerStation = 100;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: generate_download POINTS [lf]\n", stderr);
        return 64;
    }
    const bool lf = argc > 2 && std::strcmp(argv[2], "lf") == 0;
    const bool written =
        r326::WriteDownload(stdout, std::atol(argv[1]), kPointsPerStation, lf ? "\n" : "\r\n");
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
