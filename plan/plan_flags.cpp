/*
 * Carries the adjustment's flags onto the plan. FlaggedPoints matches each flag to a kept point,
 * FlagMarks turns the matches into picture positions, and PlaceFlagTexts settles where the texts
 * go. The marks are then written as two separate groups, so that the sights can lie under the
 * points and the rings and texts over them. PlaceFlagTexts must run before WriteFlagMarks, which
 * reads the text positions it sets; WriteFlaggedSights does not use them.
 */
#include "plan/plan_flags.h"

#include <cmath>
#include <limits>

#include "plan/plan_labels.h"
#include "plan/svg_elements.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The ring around a flagged point: just outside its marker, so the
// point's name still fits beside it.
constexpr double kRingRadius = 6.5;
// The text's size, and its distance from the point across and up (or
// down) where it is tried.
constexpr double kTextSize = 10.0;
constexpr double kTextOffset = 8.0;
// The widths of the sight, its band and the ring.
constexpr const char* kSightWidth = "2";
// At 7 against the sight's 2, the band shows 2.5 units on either side of the line.
constexpr const char* kBandWidth = "7";
constexpr const char* kRingWidth = "2";

}  // namespace

std::string FlagLineText(const PlanFlag& flag)
{
    const std::string line = "line " + std::to_string(flag.line);
    return flag.download.empty() ? line : line + " of " + flag.download;
}

std::vector<FlaggedPoint> FlaggedPoints(const PlanModel& model)
{
    std::vector<FlaggedPoint> found;
    for (const PlanFlag& flag : model.adjustment.flags) {
        // Counts the points that match the flag's two names, from zero: occurrence 0 takes the
        // first match, occurrence 1 passes over one and takes the second.
        std::size_t seen = 0;
        for (std::size_t i = 0; i < model.points.size(); ++i) {
            const PlanPoint& point = model.points[i];
            // The record bytes are converted before comparing, as a name with a character beyond
            // ASCII would otherwise differ from the flag's text.
            if (Latin1AsUtf8(point.station) != flag.station || Latin1AsUtf8(point.name) != flag.point)
                continue;
            if (seen++ != flag.occurrence) continue;
            // One observation may be flagged twice (its distance and its
            // height difference): one mark.
            bool again = false;
            for (const FlaggedPoint& earlier : found) again = again || earlier.point == i;
            if (!again) found.push_back({i, flag.line, FlagLineText(flag)});
            // The search ends here even when the point was found before, so a repeated flag does
            // not slip on to the next point of the same name. The line and text kept are those of
            // the first flag.
            break;
        }
    }
    return found;
}

std::vector<FlagMark> FlagMarks(const DrawnPlan& plan, const PlanModel& model)
{
    std::vector<FlagMark> marks;
    for (const FlaggedPoint& flagged : FlaggedPoints(model)) {
        // Points are matched by address, not by name, so the plan must refer to the points of this
        // very model; with a copy of the model no mark would be found.
        const PlanPoint* point = &model.points[flagged.point];
        for (const DrawnPoint& drawn : plan.points) {
            if (drawn.point != point) continue;
            FlagMark mark;
            // NaN stands for a sight without a drawn start. WriteFlaggedSights tests stationX
            // alone, so the two values are set together.
            mark.stationX = std::numeric_limits<double>::quiet_NaN();
            mark.stationY = mark.stationX;
            if (drawn.from != nullptr) {
                // The station's mark is in data coordinates and needs the mapping, while the drawn
                // point's x and y are taken over as they are.
                mark.stationX = plan.mapping.X(drawn.from->mark.easting);
                mark.stationY = plan.mapping.Y(drawn.from->mark.northing);
            }
            mark.x = drawn.x;
            mark.y = drawn.y;
            mark.line = flagged.line;
            mark.text = flagged.text;
            marks.push_back(std::move(mark));
            break;
        }
    }
    return marks;
}

// Marks are handled in their given order and each text takes its box at once, so an earlier flag's
// text can push a later one to another corner.
void PlaceFlagTexts(std::vector<FlagMark>& marks, LabelGrid& grid)
{
    for (FlagMark& mark : marks) {
        const std::size_t chars = CharCount(mark.text);
        const double width = static_cast<double>(chars) * kCharWidthEm * kTextSize;
        const double above = mark.y - kTextOffset;
        // A text's y is its baseline, so below the point the ascent is added to keep the top of
        // the letters 8 units away. On the left the start moves back by the whole width, so that
        // the text ends 8 units short of the point.
        const double below = mark.y + kTextOffset + kAscentEm * kTextSize;
        // Above right, below right, above left, below left.
        const double starts[4][2] = {{mark.x + kTextOffset, above},
                                     {mark.x + kTextOffset, below},
                                     {mark.x - kTextOffset - width, above},
                                     {mark.x - kTextOffset - width, below}};
        // Above right is set beforehand and stays when none of the four places is free.
        mark.textX = starts[0][0];
        mark.baseline = starts[0][1];
        for (const auto& start : starts) {
            if (!grid.IsFree(TextBox(start[0], start[1], kTextSize, chars))) continue;
            mark.textX = start[0];
            mark.baseline = start[1];
            break;
        }
        // The box is taken even when it overlaps another label, so that later texts still avoid
        // it.
        grid.Take(TextBox(mark.textX, mark.baseline, kTextSize, chars));
    }
}

void WriteFlaggedSights(MarkupWriter& svg, const std::vector<FlagMark>& marks)
{
    if (marks.empty()) return;
    svg.Start("g");
    svg.Attribute("class", "flagged-sights");
    svg.Attribute("stroke-linecap", "round");
    svg.Newline();
    // Every band first, so no band covers another flagged sight.
    for (const bool band : {true, false}) {
        for (const FlagMark& mark : marks) {
            // Without a start there is no line to draw, but WriteFlagMarks still gives the point
            // its ring and text.
            if (!std::isfinite(mark.stationX)) continue;
            svg.Start("line");
            svg.Attribute("class", band ? "flagged-band" : "flagged");
            svg.Attribute("data-line", std::to_string(mark.line));
            svg.Attribute("x1", mark.stationX);
            svg.Attribute("y1", mark.stationY);
            svg.Attribute("x2", mark.x);
            svg.Attribute("y2", mark.y);
            svg.Attribute("stroke", band ? kWarningBandColour : kWarningColour);
            svg.Attribute("stroke-width", band ? kBandWidth : kSightWidth);
            svg.End();
            svg.Newline();
        }
    }
    svg.End();
    svg.Newline();
}

void WriteFlagMarks(MarkupWriter& svg, const std::vector<FlagMark>& marks)
{
    if (marks.empty()) return;
    svg.Start("g");
    svg.Attribute("class", "flagged-points");
    svg.Attribute("font-family", kLabelFont);
    svg.Newline();
    for (const FlagMark& mark : marks) {
        svg.Start("circle");
        svg.Attribute("class", "flagged");
        svg.Attribute("data-line", std::to_string(mark.line));
        svg.Attribute("cx", mark.x);
        svg.Attribute("cy", mark.y);
        svg.Attribute("r", kRingRadius);
        svg.Attribute("fill", "none");
        svg.Attribute("stroke", kWarningColour);
        svg.Attribute("stroke-width", kRingWidth);
        svg.End();
        svg.Newline();
        svg.Start("text");
        svg.Attribute("class", "flagged");
        svg.Attribute("data-line", std::to_string(mark.line));
        // Both text coordinates are 0 until PlaceFlagTexts has run, which would put the text in
        // the picture's corner.
        svg.Attribute("x", mark.textX);
        svg.Attribute("y", mark.baseline);
        svg.Attribute("font-size", kTextSize, 1);
        svg.Attribute("font-weight", "bold");
        svg.Attribute("fill", kWarningColour);
        svg.Attribute("stroke", "#ffffff");
        svg.Attribute("stroke-width", "2.5");
        svg.Attribute("stroke-linejoin", "round");
        // Painting the stroke first leaves the white outline behind the letters, so they stay
        // readable over lines; in the usual order it would eat into them.
        svg.Attribute("paint-order", "stroke");
        svg.Text(mark.text);
        svg.End();
        svg.Newline();
    }
    svg.End();
    svg.Newline();
}

}  // namespace r326
