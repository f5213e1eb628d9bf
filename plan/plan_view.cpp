/*
 * Builds the plan in two stages. The first settles into one DrawnPlan and one LabelGrid what is
 * drawn and where; the second appends the elements to the output. SVG paints later elements over
 * earlier ones, so the order of the Write calls is the stacking order. The label grid is handed
 * from step to step, and whoever comes first has first choice of the room.
 */
#include "plan/plan_view.h"

#include <vector>

#include "plan/drawn_plan.h"
#include "plan/label_grid.h"
#include "plan/markup_writer.h"
#include "plan/plan_ellipses.h"
#include "plan/plan_flags.h"
#include "plan/plan_furniture.h"
#include "plan/plan_grid.h"
#include "plan/plan_labels.h"
#include "plan/plan_markers.h"
#include "plan/plan_panel.h"
#include "plan/svg_elements.h"

namespace r326 {

namespace {

// Opens the picture's root element: its size, its view box and the five
// values of its mapping.
void StartPicture(MarkupWriter& svg, const PlanMapping& mapping, PlanEmbedding embedding)
{
    // The element stays open on return; the last End in WritePlanSvg closes it.
    svg.Start("svg");
    svg.Attribute("xmlns", "http://www.w3.org/2000/svg");
    svg.Attribute("class", "plan");
    if (embedding == PlanEmbedding::File) {
        svg.Attribute("width", "297mm");
        svg.Attribute("height", "210mm");
    } else {
        // No height is given, so a browser derives it from the view box's proportions.
        svg.Attribute("width", "100%");
    }
    svg.Attribute("viewBox", "0 0 " + ShortestText(kPlanWidth) + " " + ShortestText(kPlanHeight));
    svg.Attribute("font-family", kTextFont);
    svg.Attribute("data-x0", ShortestText(mapping.x0));
    svg.Attribute("data-y0", ShortestText(mapping.y0));
    svg.Attribute("data-easting0", ShortestText(mapping.easting0));
    svg.Attribute("data-northing0", ShortestText(mapping.northing0));
    svg.Attribute("data-scale", ShortestText(mapping.scale));
    svg.Newline();
}

}  // namespace

void WritePlanSvg(const PlanModel& model, PlanEmbedding embedding, std::string& out)
{
    DrawnPlan plan;
    plan.pointsListed = model.pointsListed;
    plan.listedPoints = model.pointCount;
    // With marks, model.points holds just the first records, so its size would understate the job.
    plan.observations = model.marks != nullptr ? model.recordCount : model.points.size();
    plan.mapping = FitPlan(model);
    // Needs the scale, so the fitting has to come first.
    plan.ellipseFactor = EllipseExaggeration(model, plan.mapping.scale);
    LabelGrid grid(kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, kLabelCell);
    ArrangeStations(model, plan, grid);
    if (model.marks != nullptr)
        ArrangeMarks(model, plan);
    else
        ArrangePoints(model, plan);

    // XML allows its declaration only at the very start of a document, so for a file `out` should
    // arrive empty.
    if (embedding == PlanEmbedding::File) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    MarkupWriter svg(out, embedding == PlanEmbedding::File ? MarkupDialect::Xml
                                                           : MarkupDialect::Html);
    StartPicture(svg, plan.mapping, embedding);
    WriteDefinitions(svg);
    WriteRect(svg, 0.0, 0.0, kPlanWidth, kPlanHeight, "#ffffff", nullptr);
    WriteRect(svg, kPlotLeft, kPlotTop, kPlotWidth, kPlotHeight, "#ffffff", "#404040");
    WriteTitle(svg, model);
    // Valid only after the arranging calls above, which fill both values.
    const bool nothing = plan.drawnPoints == 0 && plan.stations.empty();
    if (!nothing) WriteGrid(svg, plan.mapping, grid);
    const std::vector<ClosureText> closures = ClosureTexts(plan, model);
    // Misclosures take their room before the names, and the flags' texts get what is left.
    ReserveClosures(closures, grid);
    PlaceLabels(plan, grid);
    std::vector<FlagMark> flags = FlagMarks(plan, model);
    PlaceFlagTexts(flags, grid);
    if (nothing)
        WriteText(svg, kPlotLeft + kPlotWidth / 2.0, kPlotTop + kPlotHeight / 2.0, kTitleSize,
                  "No station or point has coordinates", "middle");
    // A large job skips this first pass and keeps just the second, its backsights. That pass comes
    // later so that the backsights lie over the ordinary sights.
    if (!plan.large) WriteSights(svg, plan, false);
    WriteSights(svg, plan, true);
    WriteLegs(svg, plan);
    WriteFlaggedSights(svg, flags);
    // The cells go below the markers, which would otherwise be covered.
    if (plan.large) WriteCells(svg, plan);
    WritePoints(svg, plan, model);
    WriteEllipses(svg, plan, model);
    WriteStations(svg, plan);
    WriteClosures(svg, closures);
    WriteLabels(svg, plan.labels);
    WriteFlagMarks(svg, flags);
    WriteNorthArrow(svg);
    WriteScaleBar(svg, plan.mapping, model.unit);
    WritePanel(svg, plan, model);
    svg.End();
    svg.Newline();
}

}  // namespace r326
