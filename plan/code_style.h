#pragma once
// How the plan shows a point's code: one of kSymbolCount symbols in one of
// kColourCount colours. A code keeps its look in every job: its style comes
// from a fixed hash of its bytes, not from the other codes of the job. Only
// when two codes of one job hash to the same style does the later of them
// in byte order take the next free style, so up to kStyleCount codes of a
// job are always told apart; beyond that, styles repeat.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace r326 {

inline constexpr int kSymbolCount = 6;  // circle, square, diamond, plus, triangle down, cross
inline constexpr int kColourCount = 8;
inline constexpr int kStyleCount = kSymbolCount * kColourCount;

struct CodeStyle {
    int symbol = 0;  // 0 to kSymbolCount - 1
    int colour = 0;  // 0 to kColourCount - 1
};

// The style a code gets when no other code of the job has it first: the
// 32-bit FNV-1a hash of its bytes modulo kStyleCount.
int PreferredStyle(std::string_view code);

// The styles of `codes` (distinct, in byte order), one for each.
std::vector<CodeStyle> AssignCodeStyles(const std::vector<std::string>& codes);

// The colour as "#rrggbb", for 0 to kColourCount - 1.
std::string_view CodeColour(int colour);

// A symbol's outline as an SVG path around the point (x, y), in picture
// units, appended to `path`: about 8 units across.
void AppendSymbolPath(std::string& path, int symbol, double x, double y);

}  // namespace r326
