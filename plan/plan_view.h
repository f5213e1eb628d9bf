#pragma once
// The plan view: an SVG picture of every located station and point of a
// download. North is up and both axes share one scale (easting to the
// right, northing up); stations are triangles, points small markers whose
// symbol and colour follow their code, thin sight lines run from each
// station to its points and backsights are dashed, thicker and red. A side
// panel holds the north arrow, a scale bar of a round length and the legend
// of the codes. Labels that would overlap are drawn smaller or left out.
//
// Every marker is an element of its own with class="point" or
// class="station", data-name="<name>" (points also data-code="<code>"), and
// its centre in its x and y attributes: no element of the picture carries a
// transform. Names and codes are the record's bytes as Latin-1, written as
// UTF-8. A point's sight line starts at the first located station of its
// station's name. The same model always gives the same bytes.

#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_model.h"

namespace r326 {

// The picture's size in SVG user units (pixels when drawn at 1:1).
inline constexpr double kPlanWidth = 1100.0;
inline constexpr double kPlanHeight = 800.0;

// The plot area, where the survey is drawn; the side panel lies to its
// right, the title above it.
inline constexpr double kPlotLeft = 16.0;
inline constexpr double kPlotTop = 56.0;
inline constexpr double kPlotWidth = 820.0;
inline constexpr double kPlotHeight = 728.0;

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
// (finite coordinates only) at the middle of the plot area and fits them all
// inside it, with a margin for the labels. A spread below one unit of the
// data in both axes (a single point) is shown as one unit; with nothing
// located the mapping is the default one above.
PlanMapping FitPlan(const PlanModel& model);

// The length of the scale bar: the longest of 1, 2 and 5 × 10^k units that
// is drawn at most `maxLength` picture units long at `scale`; 0 when
// `scale` is not a positive finite number.
double ScaleBarLength(double scale, double maxLength);

// The legend's symbols: one per code (0 to kSymbolCount − 1), and its colour
// as "#rrggbb" (0 to kColourCount − 1). The n-th code in byte order of the
// drawn points gets symbol n mod kSymbolCount and colour n mod kColourCount,
// so kSymbolCount × kColourCount codes are told apart.
inline constexpr int kSymbolCount = 4;
inline constexpr int kColourCount = 7;
std::string_view CodeColour(int index);

// How the picture stands: a file of its own, or inside an HTML page.
enum class PlanEmbedding { File, Html };

// Appends the SVG of the plan view of `model` to `out`. As a file it starts
// with the XML declaration and is kPlanWidth × kPlanHeight pixels; inside a
// page it is as wide as its box.
void WritePlanSvg(const PlanModel& model, PlanEmbedding embedding, std::string& out);

}  // namespace r326
