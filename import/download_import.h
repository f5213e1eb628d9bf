#pragma once
// The import loop over a download, on any input stream; the exported
// InsertRecsFromTxt forwards to it, and the tests call it directly.

#include <cstdint>
#include <istream>

#include "bde_grid.h"

namespace r326 {

// The import of InsertRecsFromTxt on any input stream: SetHCurCdp, passes of
// the block grammar until the end or failure of the stream or the line limit
// (when `bounded`), then FinishImport and RefreshView.
void ImportDownload(std::uint32_t hCurCdp, TBDEGrid& grid, std::istream& stream, bool bounded);

}  // namespace r326
