#include "plan/plan_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "plan/plan_ellipses.h"
#include "plan/plan_flags.h"
#include "plan/plan_furniture.h"
#include "plan/plan_markers.h"
#include "plan/plan_sheet.h"
#include "plan/svg_elements.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The legend's heading.
constexpr double kLegendTop = kPlotTop + 150.0;
// A row's text this far right of the panel's edge, its symbol in the
// middle of that room, the text dropped to sit on the symbol's middle.
constexpr double kLegendTextIndent = 26.0;
constexpr double kLegendTextX = kPanelLeft + kLegendTextIndent;
constexpr double kLegendSymbolX = kPanelLeft + kLegendTextIndent / 2.0 - 2.0;
constexpr double kLegendTextDrop = kPanelTextSize * 0.35;
// Lines of counts below the legend.
constexpr double kFooterRow = 15.0;
// Characters of a code shown in the legend; longer ones end in an ellipsis.
constexpr std::size_t kLegendCodeChars = 22;
// Characters of a code and its description from the code list.
constexpr std::size_t kLegendDescribedChars = 30;

void WriteLegendLine(MarkupWriter& svg, double y, const char* colour, const char* width,
                     bool dashed)
{
    svg.Start("line");
    svg.Attribute("x1", kPanelLeft + 2.0);
    svg.Attribute("y1", y);
    svg.Attribute("x2", kPanelLeft + kLegendTextIndent - 6.0);
    svg.Attribute("y2", y);
    svg.Attribute("stroke", colour);
    svg.Attribute("stroke-width", width);
    if (dashed) svg.Attribute("stroke-dasharray", "6 3");
    svg.End();
    svg.Newline();
}

// The lines of counts: what is drawn, and what is not and why.
std::vector<std::string> CountLines(const DrawnPlan& plan)
{
    std::vector<std::string> counts;
    if (plan.pointsListed)
        counts.push_back(Counted(plan.listedPoints, "point") + ", " +
                         Counted(plan.observations, "observation"));
    counts.push_back(Counted(plan.drawnPoints, plan.pointsListed ? "observation" : "point") + ", " +
                     Counted(plan.stations.size(), "station") + " drawn");
    if (plan.unlocated > 0)
        counts.push_back(Counted(plan.unlocated, plan.pointsListed ? "observation" : "point") +
                         " without coordinates");
    if (plan.hiddenStations > 0)
        counts.push_back(Counted(plan.hiddenStations, "station") + " under others, not drawn");
    if (plan.labelsLeftOut > 0)
        counts.push_back(Counted(plan.labelsLeftOut, "label") + " left out where crowded");
    if (plan.large) {
        counts.push_back("A large job: points without names");
        counts.push_back("or sight lines, one marker a cell");
    }
    return counts;
}

// The legend's heading and its rows of what every plan draws (the
// station, the sights, the legs), of the ellipses and, where the
// adjustment flagged any, of a flagged observation. Returns the top of the
// first code's row.
double WriteFixedRows(MarkupWriter& svg, const DrawnPlan& plan, bool flagged)
{
    double y = kLegendTop;
    svg.Start("text");
    svg.Attribute("x", kPanelLeft);
    svg.Attribute("y", y);
    svg.Attribute("font-size", kPanelTextSize + 1.0, 1);
    svg.Attribute("font-weight", "bold");
    svg.Text("Legend");
    svg.End();
    svg.Newline();
    y += kLegendRow;
    svg.Start("use");
    svg.Attribute("href", "#st");
    svg.Attribute("x", kLegendSymbolX);
    svg.Attribute("y", y);
    svg.End();
    WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize, "Station");
    y += kLegendRow;
    WriteLegendLine(svg, y, kSightColour, "0.6", false);
    WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize, "Sight");
    y += kLegendRow;
    WriteLegendLine(svg, y, kBacksightColour, "1.8", true);
    WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize, "Backsight");
    y += kLegendRow;
    WriteLegendLine(svg, y, kLegColour, "2.2", false);
    WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize, "Traverse leg");
    y += kLegendRow;
    y += WriteEllipseLegend(svg, plan, y, kLegendSymbolX, kLegendTextX, kLegendTextDrop);
    if (flagged) {
        WriteLegendLine(svg, y, kWarningBandColour, "7", false);
        WriteLegendLine(svg, y, kWarningColour, "2", false);
        WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize, "Flagged (line N)");
        y += kLegendRow;
    }
    y += kLegendRow * 0.5;
    return y;
}

// One row per code from `y` down with its count, as many as fit above
// `bottom` (the top of the counts); when not all fit, the last row counts
// the codes left out.
void WriteCodeRows(MarkupWriter& svg, const DrawnPlan& plan, double y, double bottom)
{
    const double last = bottom - kLegendRow;
    const std::size_t room = static_cast<std::size_t>(std::max(0.0, (last - y) / kLegendRow + 1.0));
    const bool cut = plan.codes.size() > room;
    const std::size_t shown = cut ? (room > 0 ? room - 1 : 0) : plan.codes.size();
    for (std::size_t i = 0; i < shown; ++i) {
        WriteSymbol(svg, plan.codes[i].style, kLegendSymbolX, y);
        svg.Attribute("stroke", "#ffffff");
        svg.Attribute("stroke-width", "0.8");
        svg.End();
        const DrawnCode& code = plan.codes[i];
        const std::string label = code.description.empty()
                                      ? CodeText(code.code)
                                      : CodeText(code.code) + " " + code.description;
        const std::string text = Shortened(label, code.description.empty() ? kLegendCodeChars
                                                                           : kLegendDescribedChars) +
                                 " (" + std::to_string(code.count) + ")";
        WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize, text);
        y += kLegendRow;
    }
    if (cut)
        WriteText(svg, kLegendTextX, y + kLegendTextDrop, kPanelTextSize,
                  "and " + Counted(plan.codes.size() - shown, "more code"));
}

}  // namespace

void WritePanel(MarkupWriter& svg, const DrawnPlan& plan, const PlanModel& model)
{
    const std::vector<std::string> counts = CountLines(plan);
    const std::vector<std::string> block = TitleBlockLines(model, plan.mapping);
    const double blockTop = TitleBlockTop(block.size());
    const double countsTop = blockTop - static_cast<double>(counts.size()) * kFooterRow - 4.0;

    svg.Start("g");
    svg.Attribute("class", "legend");
    svg.Newline();
    WriteCodeRows(svg, plan, WriteFixedRows(svg, plan, !model.adjustment.flags.empty()), countsTop);
    double footer = countsTop + kFooterRow;
    for (const std::string& line : counts) {
        WriteText(svg, kPanelLeft, footer, kSmallTextSize, line);
        footer += kFooterRow;
    }
    svg.End();
    svg.Newline();

    WriteTitleBlock(svg, block, blockTop);
}

}  // namespace r326
