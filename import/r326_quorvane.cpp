// The plug-in's entry points and the import loop over a download.

#include "import/r326_quorvane.h"

#include <cstring>

#include "host/host_import_library.h"
#include "import/download_block_grammar.h"
#include "import/download_import.h"
#include "import/download_line_reader.h"

namespace {

// The help name: the name of this source file, which holds the import code.
constexpr char kHelpFileName[] = "r326_quorvane.cpp";
static_assert(sizeof kHelpFileName == kHelpFileNameSize);

}  // namespace

char* GetHelpFileName(char* buffer)
{
    std::memcpy(buffer, kHelpFileName, sizeof kHelpFileName);
    return buffer;
}

void InsertRecsFromTxt(std::uint32_t hCurCdp, TBDEGrid& grid, std::ifstream& stream,
                       std::string /*unused*/, bool bounded)
{
    r326::ImportDownload(hCurCdp, grid, stream, bounded);
}

void r326::ImportDownload(std::uint32_t hCurCdp, TBDEGrid& grid, std::istream& stream, bool bounded)
{
    SetHCurCdp(hCurCdp);
    const std::uint32_t lineLimit = bounded ? grid.LineLimit() : kUnboundedLineLimit;

    ImpPolData record{};
    DownloadReader reader(stream);
    NullDownloadObserver observer;
    while (ImportNextPass(reader, record, grid, bounded, lineLimit, observer)) {
    }
    grid.FinishImport();
    grid.RefreshView();
}
