#pragma once
// The error ellipses of an adjusted job: every point the adjustment
// determined that is not fixed gets its 1-sigma ellipse at its adjusted
// coordinates (drawn as a path of two arcs, so without a transform),
// enlarged by a round factor that makes the largest one a visible size;
// the legend states the factor and draws a bar of a round length of
// ellipse. A large job draws only the network's ellipses (stations and
// points observed more than once).

#include "plan/drawn_plan.h"
#include "plan/markup_writer.h"
#include "plan/plan_model.h"

namespace r326 {

// The drawn size of the largest semi-major axis at most, picture units
// (6 mm on A4).
inline constexpr double kEllipseLargestDrawn = 24.0;

// The factor the error ellipses of `model` are enlarged by on a plan of
// `scale` picture units per unit of the data: the largest of 1, 2 and
// 5 × 10^k that draws the largest semi-major axis at most
// kEllipseLargestDrawn long; 0 when there is no ellipse to draw (no
// adjustment, or only fixed points) or `scale` is not positive.
double EllipseExaggeration(const PlanModel& model, double scale);

// The ellipses of `model` (class "ellipse", data-name and the ellipse's
// values), enlarged by plan.ellipseFactor; nothing when it is 0.
void WriteEllipses(MarkupWriter& svg, const DrawnPlan& plan, const PlanModel& model);

// The legend's two rows of the ellipses at `y`: their enlargement, and a
// bar of a round length of ellipse (mm) at it; the symbol at `symbolX`,
// the texts at `textX`, `textDrop` below the row. Returns the height taken:
// none without ellipses, one row when no round length fits.
double WriteEllipseLegend(MarkupWriter& svg, const DrawnPlan& plan, double y, double symbolX,
                          double textX, double textDrop);

}  // namespace r326
