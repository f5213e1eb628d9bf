#pragma once
// The plan view: an SVG picture of every located station and point of a
// download, drawn as a survey drawing. North is up and both axes share one
// scale (easting to the right, northing up), a round print scale on A4; a
// coordinate grid with its values runs across the plot. Stations are
// triangles, points small markers whose symbol and colour follow their
// code (the codes of a job differ in colour and in shape, see
// code_style.h), thin sight lines run from each station to its points and
// backsights are dashed, thicker and red. A side panel holds the north arrow, a scale bar of a
// round length, the legend of the codes and a title block: the job's
// metadata, the date of the run, the adjustment's datum and tests, the
// coordinate reference system, the print scale and the grid interval. The
// job's name (its JOB line) heads the picture, the file name below it.
//
// Labels never overlap: station names are placed first, then point names,
// smaller or left out where crowded. Station triangles never overlap each
// other either: a station whose triangle would cover another's is drawn as
// its mark's dot, or left out where even that is taken.
//
// Every marker is an element of its own with class="point" or
// class="station", data-name="<name>" (points also data-code="<code>"), and
// its centre in its x and y attributes: no element of the picture carries a
// transform. With the job's point list (PlanModel::pointList, complete)
// each point is one marker at its listed coordinates with one name label
// (a drawn station's own label names it); every observation keeps its
// sight, to where it placed the point. Without the list every record is a
// marker of its own. Names and codes are the record's bytes as Latin-1, written as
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
// Each observation it flagged as a blunder is drawn in a warning colour
// with its download line beside its point (plan_flags.h).
//
// The parts, each in a file of its own: the sheet and its fitting
// (plan_sheet.h), what is drawn where (drawn_plan.h), the markers and
// sights (plan_markers.h), the names and misclosures (plan_labels.h), the
// coordinate grid (plan_grid.h), the title, north arrow, scale bar and
// title block (plan_furniture.h), the error ellipses (plan_ellipses.h), the
// flagged observations (plan_flags.h) and
// the side panel with the legend (plan_panel.h).

#include <string>

#include "plan/plan_model.h"
#include "plan/plan_sheet.h"

namespace r326 {

// How the picture stands: a file of its own, or inside an HTML page.
enum class PlanEmbedding { File, Html };

// Appends the SVG of the plan view of `model` to `out`. As a file it starts
// with the XML declaration and is kPlanWidth × kPlanHeight pixels; inside a
// page it is as wide as its box.
void WritePlanSvg(const PlanModel& model, PlanEmbedding embedding, std::string& out);

}  // namespace r326
