#pragma once
// The import loop over a download, on any input stream; the exported
// InsertRecsFromTxt forwards to it, and the tests call it directly.

#include <cstdint>
#include <istream>
#include <limits>

#include "host/bde_grid.h"
#include "host/imp_pol_data.h"
#include "import/download_block_grammar.h"
#include "import/download_line_reader.h"

namespace r326 {

// Line limit in force when the import is not bounded: all 32 bits set.
inline constexpr std::uint32_t kUnboundedLineLimit = std::numeric_limits<std::uint32_t>::max();

// The import of InsertRecsFromTxt on any input stream: SetHCurCdp, passes of
// the block grammar until the end or failure of the stream or the line limit
// (when `bounded`), then FinishImport and RefreshView.
void ImportDownload(std::uint32_t hCurCdp, TBDEGrid& grid, std::istream& stream, bool bounded);

// One step of the import loop: when the reader's stream is at its end or
// has failed, or its read count has reached `lineLimit`, reads nothing and
// gives false; otherwise reads the pass's first line, runs the block
// grammar on it with `observer` and gives true. The limit is tested only
// here: a pass that starts below it reads all the lines of its blocks.
template <class Observer>
bool ImportNextPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid, bool bounded,
                    std::uint32_t lineLimit, Observer& observer)
{
    const std::istream& stream = reader.Stream();
    if (stream.eof() || stream.fail() || reader.ReadCount() >= lineLimit) return false;
    grammar_detail::ReadLine(reader, observer);
    ImportDownloadPass(reader, record, grid, bounded, observer);
    return true;
}

}  // namespace r326
