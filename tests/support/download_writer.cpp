/*
 * Generates survey downloads as text, either in memory or written to a file in chunks. A header
 * comes first, then one block per point, with a station block ahead of it when one is due. The
 * overload that takes a path opens the file, leaves the generating to the one that takes a stream,
 * and reports the size.
 */
#include "tests/support/download_writer.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/random_source.h"

namespace r326 {

namespace {

const char* const kCodes[] = {"TRE", "KERB", "MH", "FENCE", "HEDGE", "GULLY", "BLDG", "LP"};
constexpr std::size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
// Room for one formatted station or point block.
constexpr std::size_t kBlockRoom = 256;

// The `index`th name of `cycle` names (0: every index its own name).
long NameNumber(long index, long cycle)
{
    // With a cycle of 3, index 7 gives 1; the test also keeps a cycle of 0 out of the modulo.
    return cycle > 0 ? index % cycle : index;
}

// Appends the blocks of point `i` (and its station block when one is due).
void AppendPoint(std::string& out, long i, long pointsPerStation, DownloadNames names,
                 RandomSource& random)
{
    char block[kBlockRoom];
    // Point 0 always meets this, so no point comes before a station. pointsPerStation must not be
    // 0.
    if (i % pointsPerStation == 0) {
        const int n = std::snprintf(block, sizeof block, "STA:\r\n    ST%04ld\r\nSTC:TP\r\nINH:1.%03lu\r\n",
                                    NameNumber(i / pointsPerStation, names.stations),
                                    static_cast<unsigned long>(400 + random.Next(300)));
        out.append(block, static_cast<std::size_t>(n));
    }
    // The order of the draws decides the text. Each has its own statement because C++ leaves the
    // order of evaluating call arguments open.
    const char* code = kCodes[random.Next(kCodeCount)];
    const char* targetHeight = random.Next(2) ? "1.300" : "2.000";
    const auto hGon = static_cast<unsigned long>(random.Next(400));
    const auto hFraction = static_cast<unsigned long>(random.Next(10000));
    const auto vGon = static_cast<unsigned long>(92 + random.Next(16));
    const auto vFraction = static_cast<unsigned long>(random.Next(10000));
    // Distances run from 2.000 to 251.999 m, so none is zero.
    const auto metres = static_cast<unsigned long>(2 + random.Next(250));
    const auto millimetres = static_cast<unsigned long>(random.Next(1000));
    const int n = std::snprintf(block, sizeof block,
                                "PPT:\r\n    %ld\r\nPPC:%s\r\nPPH:%s\r\nRTH:%lu.%04lu\r\n"
                                "RTV:%lu.%04lu\r\nRTD:%lu.%03lu\r\n",
                                10000 + NameNumber(i, names.points), code, targetHeight, hGon,
                                hFraction, vGon, vFraction, metres, millimetres);
    // snprintf returns the full length even when it cuts the text, so a longer format must still
    // fit kBlockRoom.
    out.append(block, static_cast<std::size_t>(n));
}

// The download's opening lines, outside any block.
constexpr char kHeader[] = "JOB:BENCHMARK\r\nINS:R-326N\r\n";
// Points generated and written to the file at a time.
constexpr long kPointsPerChunk = 4096;

}  // namespace

std::string GeneratedDownload(long points, long pointsPerStation)
{
    RandomSource random;
    std::string out = kHeader;
    for (long i = 0; i < points; ++i) AppendPoint(out, i, pointsPerStation, {}, random);
    return out;
}

bool WriteDownload(std::FILE* file, long points, long pointsPerStation, const char* lineEnd,
                   DownloadNames names)
{
    const bool lf = std::string(lineEnd) == "\n";
    RandomSource random;
    std::string chunk = kHeader;
    bool ok = true;
    // The extra pass at i == points adds no point; it writes what the last full chunk left over,
    // or the header alone when there are no points.
    for (long i = 0; i <= points; ++i) {
        if (i < points) AppendPoint(chunk, i, pointsPerStation, names, random);
        if ((i + 1) % kPointsPerChunk == 0 || i == points) {
            // The generated text holds no CR but those of its line ends.
            if (lf) chunk.erase(std::remove(chunk.begin(), chunk.end(), '\r'), chunk.end());
            // Once a write fails, ok stops further writes, though the loop runs on.
            ok = ok && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
            chunk.clear();
        }
    }
    return ok && std::ferror(file) == 0;
}

std::size_t WriteDownload(const std::string& path, long points, long pointsPerStation,
                          DownloadNames names)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    const bool written = WriteDownload(file, points, pointsPerStation, "\r\n", names);
    const long size = std::ftell(file);
    // fclose stands first so that it runs in every case, and its result counts because it flushes
    // the last bytes.
    if (std::fclose(file) != 0 || !written || size <= 0) return 0;
    return static_cast<std::size_t>(size);
}

}  // namespace r326
