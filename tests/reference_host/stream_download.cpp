// stream_download: writes a generated Pentax R-326N download to standard
// output, for imports of large streams through a pipe.
//
//   stream_download POINTS [EMPTY_LINES [lf]]
//
// POINTS point blocks, ten to a station, then EMPTY_LINES empty lines;
// CR LF line ends, or LF with "lf".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Points observed from each station.
constexpr long kPointsPerStation = 10;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: stream_download POINTS [EMPTY_LINES [lf]]\n");
        return 2;
    }
    const long points = std::atol(argv[1]);
    const long emptyLines = argc > 2 ? std::atol(argv[2]) : 0;
    const char* end = argc > 3 && std::strcmp(argv[3], "lf") == 0 ? "\n" : "\r\n";
    std::string block;
    for (long i = 0; i < points; ++i) {
        block.clear();
        if (i % kPointsPerStation == 0)
            block += "STA:" + std::string(end) + "    ST" + std::to_string(i / kPointsPerStation) +
                     end + "STC:TP" + end + "INH:1.550" + end;
        for (const std::string& line :
             {std::string("PPT:"), "    " + std::to_string(i), std::string("PPC:TRE"),
              std::string("PPH:1.300"), std::string("RTH:") + std::to_string(i % 400) + ".1234",
              std::string("RTV:99.8765"), std::string("RTD:") + std::to_string(1 + i % 250) + ".123"})
            block += line + end;
        if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 1;
    }
    for (long i = 0; i < emptyLines; ++i)
        if (std::fputs(end, stdout) < 0) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
