#pragma once
// The block grammar of a Pentax R-326N download: station blocks and point
// blocks, recognised by their four-character tags.

#include "bde_grid.h"
#include "download_line_reader.h"
#include "imp_pol_data.h"

namespace r326 {

// One pass of the import over the line already in the reader's buffer. A line holding
// "STA:" opens a station block (name, "STC:", "INH:" lines): EmptyAll, then
// the station fields. A point block opens on the station block's last line,
// or on the first line when no station block came: name, "PPC:", "PPH:",
// "RTH:", "RTV:", "RTD:" lines, then the reduced distances, then ImpPolRec
// with `grid`, `record` and `bounded`. Further lines come from
// ReadDownloadLine on `reader`, one read per line of a block whether or not
// it holds its tag; a missing tag leaves its field as it was. A pass makes
// 1, 4, 7 or 10 reads.
void ImportDownloadPass(DownloadReader& reader, ImpPolData& record, TBDEGrid& grid, bool bounded);

}  // namespace r326
