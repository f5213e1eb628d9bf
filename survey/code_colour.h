#pragma once
// The colours a code list gives its codes. A drawing in AutoCAD R12 DXF
// knows only the AutoCAD colour index (ACI, 1 to 255), the plan needs a
// colour it can paint: each listed colour has both. The list gives one as
// - an ACI number, 1 to 255, drawn on the plan in that index's colour of
//   the standard ACI table;
// - a name of the first ACI colours, in any case: red 1, yellow 2, green 3,
//   cyan 4, blue 5, magenta 6, white and black 7, grey and gray 8;
// - "#rrggbb" (hexadecimal, any case): the plan draws it exactly, the DXF
//   takes the nearest ACI colour (the least sum of squared channel
//   differences, the lowest index among equals).
// ACI 7 is white on a CAD program's dark screen and black on paper; on the
// plan's white sheet it is black.

#include <cstdint>
#include <string>

#include "text/expected.h"

namespace r326 {

// Lowest and highest colour number of the ACI (0 and 256 are "by block"
// and "by layer", which a code list cannot mean).
inline constexpr int kFirstCodeColour = 1;
inline constexpr int kLastCodeColour = 255;

// A colour of the list: its ACI for the DXF and its 0xRRGGBB for the plan.
struct ListedColour {
    int aci = 0;             // kFirstCodeColour..kLastCodeColour; 0: none given
    std::uint32_t rgb = 0;   // 0xRRGGBB; meaningful when aci is not 0
};

// The colour field `text` (blanks around it ignored) as a colour; an empty
// field is none (aci 0). Fails with "the colour 'TEXT' is not ..." naming
// the forms it takes.
Expected<ListedColour> ParseListedColour(const std::string& text);

// The colour 0xRRGGBB of ACI `aci` in the standard table; 0 outside 0..255.
std::uint32_t AciRgb(int aci);

// The ACI 1..255 nearest to `rgb`, as above.
int NearestAci(std::uint32_t rgb);

// `rgb` as "#rrggbb" in lower case.
std::string RgbText(std::uint32_t rgb);

}  // namespace r326
