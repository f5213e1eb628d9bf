#pragma once
// What the block grammar tells an observer of the download as it reads it.
// The grammar takes its observer as a template parameter; the plug-in's
// observer does nothing and costs nothing.

#include "import/download_line_reader.h"

namespace r326 {

// The two kinds of block of a download.
enum class DownloadBlock { Station, Point };

// The number lines of the blocks, in the order the grammar reads them.
enum class DownloadNumber { InstHeight, TargetHeight, HorizAngle, ZenithAngle, SlopeDist };

// The observer's hooks, in the order a pass calls them. Every line read of
// a pass, its first included, is reported by OnLineRead first; then the
// hook of that line's place in its block. `value` is the text behind the
// line's tag, or nullptr when the line does not hold the tag. The hooks see
// nothing the grammar does not compute anyway and change nothing it does.
// This observer does nothing: the grammar then reads through the reader's
// unobserved ReadDownloadLine and OnLineRead is never called.
struct NullDownloadObserver {
    // A line was read: the getlines behind it; the line is in the reader.
    void OnLineRead(const DownloadLineRead& /*read*/) {}
    // The line just read opens a block of that kind.
    void OnBlockOpened(DownloadBlock /*block*/) {}
    // The name line of the block: `value` is the line from the name's column
    // on (possibly empty), before it is cut to the field.
    void OnName(DownloadBlock /*block*/, const char* /*value*/) {}
    // The "STC:" line of a station block.
    void OnStationCode(const char* /*value*/) {}
    // The "PPC:" line of a point block.
    void OnPointCode(const char* /*value*/) {}
    // A number line: `result` is what the field now holds (its earlier
    // value when `value` is nullptr).
    void OnNumber(DownloadNumber /*number*/, const char* /*value*/, double /*result*/) {}
    // The block's last line was read; a point block's record is complete
    // and goes to ImpPolRec right after this call.
    void OnBlockClosed(DownloadBlock /*block*/) {}
    // The pass is over.
    void OnPassEnd() {}
};

}  // namespace r326
