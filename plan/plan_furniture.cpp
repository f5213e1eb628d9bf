#include "plan/plan_furniture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "plan/plan_grid.h"
#include "plan/svg_elements.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The title band above the plot area: the title's baseline, and the
// baseline and size of the line below it (the file name, the warning).
constexpr double kTitleBaseline = 24.0;
constexpr double kSubtitleBaseline = 44.0;
constexpr double kSubtitleSize = 12.0;
// Characters of the title that fit across the picture; a longer one ends
// in an ellipsis.
constexpr std::size_t kTitleChars = 90;
// Characters of the file name below it that leave room for the warning.
constexpr std::size_t kSourceChars = 60;
// Decimals of sigma0, and its name: a Greek small sigma and a zero.
constexpr int kSigma0Decimals = 2;
constexpr const char* kSigma0 = "\xCF\x83" "0";
// The header line that names the job, in upper case.
constexpr std::string_view kJobKey = "JOB";

// The north arrow at the top of the panel: the top of its "N", the
// arrow's length and half its width.
constexpr double kNorthArrowTop = kPlotTop + 4.0;
constexpr double kNorthArrowLength = 44.0;
constexpr double kNorthArrowHalfWidth = 10.0;
// The scale bar below it.
constexpr double kScaleBarTop = kPlotTop + 96.0;
constexpr double kScaleBarHeight = 6.0;
// Room is left at both ends for the labels under the ends of the bar.
constexpr double kScaleBarMaxLength = kPanelWidth - 72.0;

// The title block: its lines and the room around them.
constexpr double kTitleBlockRow = 15.0;
constexpr double kTitleBlockPadding = 6.0;
// Metadata lines shown in the title block; more are counted.
constexpr std::size_t kMetadataRows = 8;
// Characters of a title block line that fit across the panel.
constexpr std::size_t kTitleBlockChars = 40;
// Lines the datum may take; a longer one ends in an ellipsis.
constexpr std::size_t kDatumRows = 2;

// `text` broken at blanks into lines of up to kTitleBlockChars characters,
// at most `rows` of them (the last shortened when more is left); a word
// longer than a line is cut.
void AppendWrapped(std::vector<std::string>& lines, const std::string& text, std::size_t rows)
{
    std::size_t start = 0;
    std::size_t made = 0;
    while (start < text.size() && made < rows) {
        std::size_t end = text.size();
        if (CharCount(text.substr(start)) > kTitleBlockChars) {
            // The last blank that leaves the line within its room.
            std::size_t cut = std::string::npos;
            for (std::size_t at = text.find(' ', start); at != std::string::npos;
                 at = text.find(' ', at + 1)) {
                if (CharCount(text.substr(start, at - start)) > kTitleBlockChars) break;
                cut = at;
            }
            end = cut == std::string::npos || made + 1 == rows ? text.size() : cut;
        }
        lines.push_back(Shortened(text.substr(start, end - start), kTitleBlockChars));
        ++made;
        start = end;
        while (start < text.size() && text[start] == ' ') ++start;
    }
}

// "σ0 horizontal 1.02, global test passed" for a network with
// observations; empty for one without.
std::string NetworkLine(const char* name, const NetworkStatistics& network)
{
    if (network.observations == 0) return std::string();
    std::string line = std::string(kSigma0) + " " + name;
    if (!network.tested) return line + ": no redundancy, not tested";
    line += ' ';
    AppendFixed(line, network.sigma0, kSigma0Decimals);
    return line + ", global test " + (network.passed ? "passed" : "failed");
}

}  // namespace

double ScaleBarLength(double scale, double maxLength)
{
    if (!(scale > 0.0) || !std::isfinite(scale) || !(maxLength > 0.0)) return 0.0;
    const double most = maxLength / scale;  // the longest length that fits, in data units
    if (!std::isfinite(most)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * decade <= most) return step * decade;
    return decade / 2.0;
}

std::string JobName(const PlanModel& model)
{
    for (const PlanMetadataLine& line : model.metadata) {
        if (line.key.size() != kJobKey.size() || line.value.empty()) continue;
        bool same = true;
        for (std::size_t i = 0; i < kJobKey.size(); ++i)
            same = same && std::toupper(static_cast<unsigned char>(line.key[i])) == kJobKey[i];
        if (same) return line.value;
    }
    return std::string();
}

void WriteTitle(MarkupWriter& svg, const PlanModel& model)
{
    const std::string job = JobName(model);
    const std::string heading = !job.empty()           ? job
                                : !model.title.empty() ? model.title
                                                       : std::string("Plan view");
    svg.Start("text");
    svg.Attribute("class", "title");
    svg.Attribute("x", kPlotLeft);
    svg.Attribute("y", kTitleBaseline);
    svg.Attribute("font-size", kTitleSize, 1);
    svg.Attribute("font-weight", "bold");
    svg.Text(Shortened(heading, kTitleChars));
    svg.End();
    svg.Newline();
    if (!job.empty() && !model.title.empty()) {
        svg.Start("text");
        svg.Attribute("class", "source");
        svg.Attribute("x", kPlotLeft);
        svg.Attribute("y", kSubtitleBaseline);
        svg.Attribute("font-size", kSubtitleSize, 1);
        svg.Attribute("fill", "#404040");
        svg.Text(Shortened(model.title, kSourceChars));
        svg.End();
        svg.Newline();
    }
    if (model.coordinatesAssumed) {
        svg.Start("text");
        svg.Attribute("class", "assumed");
        svg.Attribute("x", kPlotRight);
        svg.Attribute("y", kSubtitleBaseline);
        svg.Attribute("font-size", kSubtitleSize, 1);
        svg.Attribute("text-anchor", "end");
        svg.Attribute("fill", "#a00000");
        svg.Text("Coordinates assumed: first station at 0,0, orientation 0");
        svg.End();
        svg.Newline();
    }
}

void WriteNorthArrow(MarkupWriter& svg)
{
    const double top = kNorthArrowTop + kPanelTextSize + 4.0;
    const double bottom = top + kNorthArrowLength;
    svg.Start("g");
    svg.Attribute("class", "north-arrow");
    WriteText(svg, kPanelMiddle, kNorthArrowTop + kPanelTextSize, kPanelTextSize + 2.0, "N",
              "middle");
    svg.Start("path");
    std::string d = "M";
    AppendFixed(d, kPanelMiddle, 2);
    d += ',';
    AppendFixed(d, top, 2);
    d += 'L';
    AppendFixed(d, kPanelMiddle + kNorthArrowHalfWidth, 2);
    d += ',';
    AppendFixed(d, bottom, 2);
    d += 'L';
    AppendFixed(d, kPanelMiddle, 2);
    d += ',';
    AppendFixed(d, bottom - kNorthArrowLength / 4.0, 2);
    d += 'L';
    AppendFixed(d, kPanelMiddle - kNorthArrowHalfWidth, 2);
    d += ',';
    AppendFixed(d, bottom, 2);
    d += 'Z';
    svg.Attribute("d", d);
    svg.Attribute("fill", "#000000");
    svg.End();
    svg.End();
    svg.Newline();
}

void WriteScaleBar(MarkupWriter& svg, const PlanMapping& mapping, const std::string& unit)
{
    const double length = ScaleBarLength(mapping.scale, kScaleBarMaxLength);
    if (length <= 0.0) return;
    const double pixels = length * mapping.scale;
    const double left = kPanelMiddle - pixels / 2.0;
    svg.Start("g");
    svg.Attribute("class", "scale-bar");
    svg.Attribute("data-length", ShortestText(length));
    svg.Attribute("stroke", "#000000");
    svg.Attribute("stroke-width", "1");
    for (int half = 0; half < 2; ++half) {
        svg.Start("rect");
        svg.Attribute("x", left + pixels / 2.0 * half);
        svg.Attribute("y", kScaleBarTop);
        svg.Attribute("width", pixels / 2.0);
        svg.Attribute("height", kScaleBarHeight);
        svg.Attribute("fill", half == 0 ? "#000000" : "#ffffff");
        svg.End();
    }
    svg.End();
    svg.Newline();
    const double baseline = kScaleBarTop + kScaleBarHeight + kPanelTextSize + 2.0;
    WriteText(svg, left, baseline, kPanelTextSize, "0", "middle");
    WriteText(svg, left + pixels, baseline, kPanelTextSize, LengthText(length, unit), "middle");
}

std::vector<std::string> TitleBlockLines(const PlanModel& model, const PlanMapping& mapping)
{
    std::vector<std::string> lines;
    const std::size_t shown = std::min(model.metadata.size(), kMetadataRows);
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back(Shortened(model.metadata[i].Text(), kTitleBlockChars));
    if (model.metadata.size() > shown)
        lines.push_back("and " + Counted(model.metadata.size() - shown, "more header line"));
    if (!model.runDate.empty()) lines.push_back("Date of run: " + model.runDate);
    const PlanAdjustment& adjustment = model.adjustment;
    if (adjustment.done) {
        if (!adjustment.datum.empty()) {
            // "datum: control points A1, A5 fixed", as stderr says it.
            std::string datum = adjustment.datum;
            datum[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(datum[0])));
            AppendWrapped(lines, datum, kDatumRows);
        }
        for (const std::string& line : {NetworkLine("horizontal", adjustment.horizontal),
                                        NetworkLine("vertical", adjustment.vertical)})
            if (!line.empty()) lines.push_back(line);
    }
    if (model.fit.done)
        lines.push_back(Shortened("Fitted to " + model.fit.file + " (" +
                                      (model.fit.parameters.kind == FitKind::Rigid ? "rigid"
                                                                                   : "similarity") +
                                      ")",
                                  kTitleBlockChars));
    lines.push_back(Shortened("CRS: " + (!model.crs.empty()        ? model.crs
                                         : model.coordinatesAssumed ? std::string("local, assumed")
                                                                    : std::string("not given")),
                              kTitleBlockChars));
    const double denominator = PrintScaleDenominator(mapping.scale);
    if (model.unit == "m" && denominator > 0.0)
        lines.push_back("Scale 1:" + Grouped(denominator) + " on A4 landscape");
    const double interval = GridInterval(mapping.scale, kGridMinSpacing);
    if (interval > 0.0) lines.push_back("Grid interval " + LengthText(interval, model.unit));
    return lines;
}

double TitleBlockTop(std::size_t lines)
{
    return kPlotBottom - static_cast<double>(lines) * kTitleBlockRow - 2.0 * kTitleBlockPadding;
}

void WriteTitleBlock(MarkupWriter& svg, const std::vector<std::string>& lines, double top)
{
    svg.Start("g");
    svg.Attribute("class", "title-block");
    svg.Newline();
    svg.Start("rect");
    svg.Attribute("x", kPanelLeft);
    svg.Attribute("y", top);
    svg.Attribute("width", kPanelWidth);
    svg.Attribute("height", kPlotBottom - top);
    svg.Attribute("fill", "#ffffff");
    svg.Attribute("stroke", "#404040");
    svg.End();
    svg.Newline();
    double baseline = top + kTitleBlockPadding + kTitleBlockRow * 0.75;
    for (const std::string& line : lines) {
        WriteText(svg, kPanelLeft + kTitleBlockPadding, baseline, kSmallTextSize, line);
        baseline += kTitleBlockRow;
    }
    svg.End();
    svg.Newline();
}

}  // namespace r326
