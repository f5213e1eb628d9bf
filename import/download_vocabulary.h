#pragma once
// The words of a download: the tags that open and fill its blocks, and the
// widths of the record fields their values go to. The block grammar reads
// by them; the reference host's diagnostics name lines by them.

#include <cstddef>

#include "host/imp_pol_data.h"
#include "import/download_line_reader.h"

namespace r326 {

inline constexpr const char* kStationTag = "STA:";
inline constexpr const char* kStationCodeTag = "STC:";
inline constexpr const char* kInstrumentHeightTag = "INH:";
inline constexpr const char* kPointTag = "PPT:";
inline constexpr const char* kPointCodeTag = "PPC:";
inline constexpr const char* kTargetHeightTag = "PPH:";
inline constexpr const char* kHorizAngleTag = "RTH:";
inline constexpr const char* kZenithAngleTag = "RTV:";
inline constexpr const char* kSlopeDistTag = "RTD:";

// Longest station or point name kept (StaName, PtName); longer ones are cut.
inline constexpr std::size_t kNameWidth = sizeof(ImpPolData::StaName) - 1;
// Longest station code kept (StaCode); longer ones are cut.
inline constexpr std::size_t kStationCodeWidth = sizeof(ImpPolData::StaCode) - 1;
// Longest point code kept in PtCode; longer ones go to PtCodeLong.
inline constexpr std::size_t kShortCodeMax = sizeof(ImpPolData::PtCode) - 1;
// Longest point code kept at all (in PtCodeLong).
inline constexpr std::size_t kLongCodeMax = sizeof(ImpPolData::PtCodeLong) - 1;
// Longest line of the file read in one piece; a longer one is read in parts.
inline constexpr std::size_t kLongestLine = kLineBufferSize - 1;

static_assert(sizeof(ImpPolData::PtName) == sizeof(ImpPolData::StaName),
              "station and point names share one width");

}  // namespace r326
