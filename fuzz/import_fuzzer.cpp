// Fuzz target: arbitrary bytes as a download, imported through the plug-in's
// entry point into a checking grid. The first byte sets the import: its low
// bit the bounded flag, the rest the line limit and how many bytes the
// stream hands out at a time. A broken rule aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "checking_grid.h"
#include "memory_stream.h"
#include "r326_quorvane.h"

namespace r326 {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t setting = data[0];
    const bool bounded = (setting & 1) != 0;
    const std::uint32_t lineLimit = setting >> 1;
    const char* download = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    ChunkedMemoryBuf buffer(download, length, 1 + setting % 61);
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&buffer);

    CheckingGrid grid(lineLimit);
    InsertRecsFromTxt(setting, grid, stream, std::string(), bounded);

    // Every pass starts on a line of its own, so no more records than lines.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < length; ++i) lines += download[i] == '\n';
    const char* problem = grid.Problem();
    if (problem == nullptr && grid.Records() > lines)
        problem = "more records than lines in the download";
    if (problem != nullptr) {
        std::fprintf(stderr, "import_fuzzer: %s\n", problem);
        std::abort();
    }
    return 0;
}

}  // namespace r326
