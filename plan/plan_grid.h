#pragma once
// The coordinate grid of the plan view: faint lines across the plot at a
// round interval, ticks on all four sides of its frame, eastings ("E 4950",
// the value centred on its line) along the bottom and northings
// ("N 8100") along the left inside the frame.

#include "plan/label_grid.h"
#include "plan/markup_writer.h"
#include "plan/plan_sheet.h"

namespace r326 {

// Grid lines are drawn at least this far apart, picture units.
inline constexpr double kGridMinSpacing = 90.0;

// The spacing of the coordinate grid: the shortest of 1, 2 and 5 × 10^k
// units that is drawn at least `minSpacing` picture units apart at
// `scale`; 0 when `scale` is not a positive finite number.
double GridInterval(double scale, double minSpacing);

// Writes the grid of `mapping` (nothing when it has no interval) as a group
// of class "grid" with its data-interval. The values' boxes are taken in
// `grid`, so no label covers them; a value that would run into the frame's
// corner or another value's column is left out.
void WriteGrid(MarkupWriter& svg, const PlanMapping& mapping, LabelGrid& grid);

}  // namespace r326
