#pragma once
// How the plan shows a point's code: one of kSymbolCount symbols in one of
// kColourCount colours. The codes of one job are told apart by colour and
// by shape at once: up to kStyleCount codes (in byte order), every run of
// kColourCount of them has kColourCount colours and no two share both
// colour and symbol; the first kSymbolCount of them have a symbol each,
// and later runs avoid a symbol of their run where a free pair allows. Each code prefers the
// colour and symbol of a fixed hash of its bytes, so a code alone, or one
// whose preferences no earlier code of the job holds, looks the same in
// every job; a code whose preferred colour (or symbol) an earlier code
// took moves on to the next free one. Beyond kStyleCount codes, styles
// repeat.
//
// The office's code list may fix a code's symbol, its colour or both
// (ListedStyle): those the code keeps; what it leaves open is chosen as
// above, a fixed symbol with a colour new to its run where one is free.
// The codes with a fixed symbol take theirs first, then the others. A
// listed colour is painted as the list gives it and takes no colour of the
// palette.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "survey/code_list.h"

namespace r326 {

inline constexpr int kSymbolCount = 6;  // circle, square, diamond, plus, triangle down, cross
static_assert(kSymbolCount == kCodeSymbolCount, "the code list names every symbol of the plan");
inline constexpr int kColourCount = 8;
inline constexpr int kStyleCount = kSymbolCount * kColourCount;

struct CodeStyle {
    int symbol = 0;  // 0 to kSymbolCount - 1
    int colour = 0;  // 0 to kColourCount - 1; unused with `fill`
    std::string fill;  // "#rrggbb" from the code list; empty: the palette's `colour`
};

// What the code list fixes of a code's style.
struct ListedStyle {
    int symbol = kNoCodeSymbol;  // 0 to kSymbolCount - 1, or kNoCodeSymbol
    std::string fill;            // "#rrggbb"; empty: none
};

// The style the code list fixes for `entry`: its symbol, and its colour
// (ACI 7 black on the white sheet). nullptr (a code not listed): none.
ListedStyle ListedStyleOf(const CodeEntry* entry);

// The style a code gets when no other code of the job has its colour or
// its symbol first: from the 32-bit FNV-1a hash h of its bytes, colour
// h mod kColourCount and symbol (h / kColourCount) mod kSymbolCount.
CodeStyle PreferredStyle(std::string_view code);

// The styles of `codes` (distinct, in byte order), one for each, as above;
// `listed` (empty, or one per code) what the code list fixes of each.
std::vector<CodeStyle> AssignCodeStyles(const std::vector<std::string>& codes,
                                        const std::vector<ListedStyle>& listed = {});

// The colour as "#rrggbb", for 0 to kColourCount - 1.
std::string_view CodeColour(int colour);

// The colour `style` is painted in: its fill, else its palette colour.
std::string_view StyleColour(const CodeStyle& style);

// A symbol's outline as an SVG path around the point (x, y), in picture
// units, appended to `path`: about 8 units across.
void AppendSymbolPath(std::string& path, int symbol, double x, double y);

}  // namespace r326
