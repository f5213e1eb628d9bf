#pragma once
// The plan view: an SVG picture of every located station and point of a
// download, drawn as a survey drawing. North is up and both axes share one
// scale (easting to the right, northing up), a round print scale on A4; a
// coordinate grid with its values runs across the plot. Stations are
// triangles, points small markers whose symbol and colour follow their code
// (the same code looks the same in every job, see code_style.h), thin sight
// lines run from each station to its points and backsights are dashed,
// thicker and red. A side panel holds the north arrow, a scale bar of a
// round length, the legend of the codes and a title block: the job's
// metadata, the coordinate reference system, the print scale and the grid
// interval.
//
// Labels never overlap: station names are placed first, then point names,
// smaller or left out where crowded. Station triangles never overlap each
// other either: a station whose triangle would cover another's is drawn as
// its mark's dot, or left out where even that is taken.
//
// Every marker is an element of its own with class="point" or
// class="station", data-name="<name>" (points also data-code="<code>"), and
// its centre in its x and y attributes: no element of the picture carries a
// transform. Names and codes are the record's bytes as Latin-1, written as
// UTF-8. A point's sight line starts at the first located station of its
// station's name. The same model always gives the same bytes.
//
// A large job (PlanModel::marks) is drawn in time linear in its points and
// memory that does not grow with them: its points go onto a grid of cells
// of one picture unit, each cell showing the code of the last point drawn
// into it, one path (class="point-cells", data-code) per code; only its
// backsights keep a marker of their own and a sight line; point names are
// left out. The panel says so.
//
// After an adjustment (PlanModel::adjustment) every point it determined
// that is not fixed gets its 1-sigma error ellipse (class="ellipse",
// data-name, at its adjusted coordinates; drawn as a path of two arcs, so
// without a transform), enlarged by a round factor (EllipseExaggeration)
// that makes the largest one a visible size; the legend states the factor
// and draws a bar of a round length of ellipse. A large job draws only the
// network's ellipses (stations and points observed more than once).

#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_model.h"

namespace r326 {

// The picture's size in SVG user units: the proportions of A4 landscape,
// one unit a quarter of a millimetre on that paper (the file says
// 297 mm × 210 mm), so the plan prints on A4 at a round scale.
inline constexpr double kPlanWidth = 1188.0;
inline constexpr double kPlanHeight = 840.0;
inline constexpr double kPaperMillimetresPerUnit = 0.25;

// The plot area, where the survey is drawn; the side panel lies to its
// right, the title above it.
inline constexpr double kPlotLeft = 16.0;
inline constexpr double kPlotTop = 56.0;
inline constexpr double kPlotWidth = 880.0;
inline constexpr double kPlotHeight = 768.0;

// How ground coordinates map onto the picture:
//   x = x0 + (easting − easting0) × scale,  y = y0 − (northing − northing0) × scale.
// The picture's root element carries these five values as data-x0, data-y0,
// data-easting0, data-northing0 and data-scale (shortest exact text), so a
// tool can find where any coordinate is drawn.
struct PlanMapping {
    double easting0 = 0.0;
    double northing0 = 0.0;
    double x0 = kPlotLeft + kPlotWidth / 2.0;
    double y0 = kPlotTop + kPlotHeight / 2.0;
    double scale = 1.0;  // picture units per unit of the data

    double X(double easting) const { return x0 + (easting - easting0) * scale; }
    double Y(double northing) const { return y0 - (northing - northing0) * scale; }
};

// The mapping that puts the middle of the located stations and points
// (finite coordinates only; the marks' extent for a large job) at the
// middle of the plot area and fits them all inside it, with a margin for
// the labels, at the largest scale whose print scale on A4
// (PrintScaleDenominator) is round. A spread below one unit of the data in
// both axes (a single point) is shown as one unit; with nothing located the
// mapping is the default one above.
PlanMapping FitPlan(const PlanModel& model);

// N of the print scale 1:N of the picture on A4 at `scale` picture units a
// metre; 0 when `scale` is not a positive finite number.
double PrintScaleDenominator(double scale);

// The smallest round scale denominator (1, 2, 2.5 or 5 × 10^k) of at least
// `denominator` (positive and finite); 0 otherwise.
double RoundScaleDenominator(double denominator);

// The length of the scale bar: the longest of 1, 2 and 5 × 10^k units that
// is drawn at most `maxLength` picture units long at `scale`; 0 when
// `scale` is not a positive finite number.
double ScaleBarLength(double scale, double maxLength);

// The spacing of the coordinate grid: the shortest of 1, 2 and 5 × 10^k
// units that is drawn at least `minSpacing` picture units apart at
// `scale`; 0 when `scale` is not a positive finite number.
double GridInterval(double scale, double minSpacing);

// The drawn size of the largest semi-major axis at most, picture units
// (6 mm on A4).
inline constexpr double kEllipseLargestDrawn = 24.0;

// The factor the error ellipses of `model` are enlarged by on a plan of
// `scale` picture units per unit of the data: the largest of 1, 2 and
// 5 × 10^k that draws the largest semi-major axis at most
// kEllipseLargestDrawn long; 0 when there is no ellipse to draw (no
// adjustment, or only fixed points) or `scale` is not positive.
double EllipseExaggeration(const PlanModel& model, double scale);

// How the picture stands: a file of its own, or inside an HTML page.
enum class PlanEmbedding { File, Html };

// Appends the SVG of the plan view of `model` to `out`. As a file it starts
// with the XML declaration and is kPlanWidth × kPlanHeight pixels; inside a
// page it is as wide as its box.
void WritePlanSvg(const PlanModel& model, PlanEmbedding embedding, std::string& out);

}  // namespace r326
