/*
 * Builds the report's section on the fit from the model: a heading, one summary sentence, a table
 * of parameters and a table of residuals. WriteFit opens the section, has WriteParameters and
 * WriteResiduals fill it in that order, and closes it. The two helpers end each element they
 * start, so the writer stands at the section's level again after both. SDs and the RMS are
 * converted to their display units here, while residuals and the tolerance are printed as they
 * come, already in mm.
 */
#include "plan/report_fit.h"

#include <cstddef>
#include <string>

#include "geometry/angle_constants.h"
#include "plan/report_cells.h"
#include "survey/similarity_fit.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// Decimals of the section: metres to 0.1 mm, the rotation to 0.01 mgon,
// SDs and residuals to 0.1 mm and 0.01 mgon, the scale to 0.01 ppm.
constexpr int kRotationDecimals = 5;
constexpr int kMmDecimals = 1;
constexpr int kMgonDecimals = 2;
constexpr int kPpmDecimals = 2;

// One parameter: its name, value and SD (an empty cell where there is no
// redundancy), each number to its decimals.
void ParameterRow(MarkupWriter& html, const char* name, double value, int decimals, const char* unit,
                  double sd, int sdDecimals, const char* sdUnit)
{
    html.Start("tr");
    TextCell(html, name);
    NumberCell(html, true, value, decimals);
    TextCell(html, unit);
    // The flag is fixed to true, so the SD cell is left empty only by a value that is not finite.
    NumberCell(html, true, sd, sdDecimals);
    TextCell(html, sdUnit);
    html.End();
    html.Newline();
}

void WriteParameters(MarkupWriter& html, const PlanFit& fit)
{
    const SimilarityFit& p = fit.parameters;
    html.Start("table");
    html.Attribute("id", "fit-parameters");
    html.Newline();
    HeaderRow(html, {"Parameter", "Value", "", "SD", ""});
    html.Start("tbody");
    html.Newline();
    // The SD is held in metres like the shift and converted for its own column: an SD of 0.0012 m
    // is shown as 1.2 mm.
    ParameterRow(html, "Shift E", p.shiftEasting, kLengthDecimals, "m", p.sdShiftEasting * kMmPerMetre,
                 kMmDecimals, "mm");
    ParameterRow(html, "Shift N", p.shiftNorthing, kLengthDecimals, "m",
                 p.sdShiftNorthing * kMmPerMetre, kMmDecimals, "mm");
    ParameterRow(html, "Shift H", p.shiftHeight, kLengthDecimals, "m", p.sdShiftHeight * kMmPerMetre,
                 kMmDecimals, "mm");
    ParameterRow(html, "Rotation", p.rotation, kRotationDecimals, "gon", p.sdRotation * kMgonPerGon,
                 kMgonDecimals, "mgon");
    // Only a similarity estimates a scale, so another kind of fit gets no such row. Value and SD
    // are in ppm already and need no factor.
    if (p.kind == FitKind::Similarity)
        ParameterRow(html, "Scale", p.scalePpm, kPpmDecimals, "ppm", p.sdScalePpm, kPpmDecimals, "ppm");
    // Two ends, for tbody and then table; each start above needs its own.
    html.End();
    html.End();
    html.Newline();
}

void WriteResiduals(MarkupWriter& html, const PlanFit& fit)
{
    html.Start("table");
    html.Attribute("id", "fit-residuals");
    html.Newline();
    HeaderRow(html, {"Point", "Line", "dE mm", "dN mm", "dH mm"});
    html.Start("tbody");
    html.Newline();
    for (const PlanFitPoint& point : fit.points) {
        html.Start("tr");
        html.Attribute("data-name", point.name);
        // Attributes belong to the row's start tag, so both must be written before the first cell.
        if (point.beyond) html.Attribute("class", "beyond");
        TextCell(html, point.name);
        TextCell(html, std::to_string(point.line));
        NumberCell(html, true, point.easting, kMmDecimals);
        NumberCell(html, true, point.northing, kMmDecimals);
        // A residual that is not finite gives an empty cell of class "unknown" and not a number.
        NumberCell(html, true, point.height, kMmDecimals);
        html.End();
        html.Newline();
    }
    html.End();
    html.End();
    html.Newline();
}

}  // namespace

void WriteFit(MarkupWriter& html, const PlanModel& model)
{
    const PlanFit& fit = model.fit;
    // Returns before anything is started, so a page without a fit gets no empty section.
    if (!fit.done) return;
    const SimilarityFit& p = fit.parameters;
    html.Start("section");
    html.Attribute("id", "fit");
    html.Newline();
    html.Element("h2", "Fit to " + fit.file);
    html.Newline();
    std::size_t beyond = 0;
    // Counts by the same flag that marks the rows in WriteResiduals, so the sentence and the table
    // agree.
    for (const PlanFitPoint& point : fit.points) beyond += point.beyond ? 1 : 0;
    // An RMS of 0.0034 m reads "3.4 mm". The tolerance is shown to the whole millimetre.
    html.Element("p", std::string(p.kind == FitKind::Rigid ? "Rigid" : "Similarity") +
                          " transformation from " + Counted(fit.points.size(), "common point") +
                          " (" + std::to_string(p.heights) + " with heights), RMS " +
                          Fixed(p.rms * kMmPerMetre, kMmDecimals) + " mm; " +
                          Counted(beyond, "point") + " beyond the tolerance of " +
                          Fixed(fit.toleranceMm, 0) + " mm. Residuals are fitted minus known.");
    html.Newline();
    WriteParameters(html, fit);
    WriteResiduals(html, fit);
    html.End();
    html.Newline();
}

}  // namespace r326
