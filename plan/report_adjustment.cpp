/*
 * Writes the adjustment section of the report from values already computed; apart from turning
 * metres into millimetres and picking the largest ellipse, it calculates nothing. WriteAdjustment
 * opens the section and calls one helper for each part in reading order, all appending to the same
 * writer. Each helper must close every element it starts, because End carries no name and a
 * missing one would nest the following parts wrongly.
 */
#include "plan/report_adjustment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/angle_constants.h"
#include "plan/html_report.h"
#include "plan/report_cells.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

// The adjustment's figures: SDs and ellipses in mm to 0.1 mm, sigma0 and
// the test's sums to two decimals, bearings to 0.1 gon.
constexpr int kSdDecimals = 1;
constexpr int kStatisticDecimals = 2;
constexpr int kBearingDecimals = 1;

// The a-priori model in one sentence.
std::string ModelText(const PlanAdjustment& adjustment)
{
    const AdjustmentSettings& s = adjustment.settings;
    std::string text = "Least squares, the horizontal and the vertical network one after the "
                       "other. A-priori SDs: direction " + Fixed(s.sdDirectionMgon, 1) +
                       " mgon, distance " + Fixed(s.sdDistanceMm, 1) + " mm + " +
                       Fixed(s.sdDistancePpm, 1) + " ppm, zenith angle " +
                       Fixed(s.sdZenithMgon, 1) + " mgon; ";
    // Without curvature the refraction is not mentioned, even if it is set. With curvature, a
    // refraction of exactly zero gets the shorter wording, so the sentence never reads "K = 0.00"
    // for a coefficient that was switched off.
    text += !s.curvature          ? std::string("heights without curvature")
            : s.refraction == 0.0 ? std::string("heights with curvature")
                                  : "heights with curvature and refraction K = " +
                                        Fixed(s.refraction, 2);
    return text + ". " + Counted(adjustment.pointBlocks, "point block") + " from " +
           Counted(adjustment.setups, "setup") + ", " +
           Counted(static_cast<std::size_t>(adjustment.iterations), "iteration") + ".";
}

void NetworkRow(MarkupWriter& html, const char* name, const NetworkStatistics& s)
{
    html.Start("tr");
    html.Attribute("data-network", name);
    TextCell(html, name);
    // The counts go through the same cell as measured values, as doubles with no decimals; they
    // are known in every case, tested or not.
    NumberCell(html, true, static_cast<double>(s.observations), 0);
    NumberCell(html, true, static_cast<double>(s.unknowns), 0);
    NumberCell(html, true, static_cast<double>(s.redundancy), 0);
    // A network without a test has no meaningful sigma0, sum or bounds. Passing `tested` as the
    // known flag leaves those cells empty instead of showing a misleading 0.00.
    NumberCell(html, s.tested, s.sigma0, kStatisticDecimals);
    NumberCell(html, s.tested, s.vtpv, kStatisticDecimals);
    TextCell(html, s.tested ? Fixed(s.lower, kStatisticDecimals) + " to " +
                                  Fixed(s.upper, kStatisticDecimals)
                            : std::string());
    // `passed` is looked at only when a test took place, so an untested network never reads as
    // failed.
    TextCell(html, !s.tested ? "no redundancy" : s.passed ? "passed" : "failed");
    html.End();
    html.Newline();
}

const char* RoleName(const AdjustedPoint& point)
{
    switch (point.role) {
    case PointRole::Fixed: return "fixed";
    // Stations and other network points share one role; the flag tells them apart. A fixed station
    // still reads "fixed", as the role is decided first.
    case PointRole::Network: return point.station ? "station" : "network";
    case PointRole::SideShot: return "side shot";
    case PointRole::Unsolved: break;
    }
    // Reached by unsolved points, whose role cell stays empty.
    return "";
}

void PrecisionRow(MarkupWriter& html, const AdjustedPoint& point)
{
    html.Start("tr");
    html.Attribute("data-name", point.name);
    TextCell(html, point.name);
    TextCell(html, RoleName(point));
    NumberCell(html, true, point.easting, kLengthDecimals);
    NumberCell(html, true, point.northing, kLengthDecimals);
    NumberCell(html, point.hasHeight, point.height, kLengthDecimals);
    // SDs and ellipse axes are held in metres like the coordinates, and are scaled only for
    // display: 0.0034 m shows as 3.4. The unit stands in the column heading, so both have to
    // change together.
    NumberCell(html, true, point.sdEasting * kMmPerMetre, kSdDecimals);
    NumberCell(html, true, point.sdNorthing * kMmPerMetre, kSdDecimals);
    // Follows the height itself: a point without a height gets two empty cells, not an SD of zero.
    NumberCell(html, point.hasHeight, point.sdHeight * kMmPerMetre, kSdDecimals);
    NumberCell(html, true, point.ellipse.semiMajor * kMmPerMetre, kSdDecimals);
    NumberCell(html, true, point.ellipse.semiMinor * kMmPerMetre, kSdDecimals);
    // An ellipse of a fixed point has no direction worth stating, so its bearing is shown as
    // unknown while its SDs and axes still appear as numbers.
    NumberCell(html, point.role != PointRole::Fixed, point.ellipse.bearing, kBearingDecimals);
    html.End();
    html.Newline();
}

// The adjustment's table of its two networks: observations, unknowns,
// redundancy, σ0 and the global test.
void WriteNetworks(MarkupWriter& html, const PlanAdjustment& adjustment)
{
    html.Start("table");
    html.Attribute("id", "networks");
    html.Newline();
    HeaderRow(html, {"Network", "Observations", "Unknowns", "Redundancy", "σ0", "vᵀPv",
                     "Bounds at 5 %", "Global test"});
    html.Start("tbody");
    html.Newline();
    // Both rows are written in every case, so a network without a test is still listed with its
    // counts.
    NetworkRow(html, "horizontal", adjustment.horizontal);
    NetworkRow(html, "vertical", adjustment.vertical);
    // The first End closes the body, the second the table; HeaderRow has already closed its own
    // elements.
    html.End();
    html.End();
    html.Newline();
}

// The largest error ellipse of a point that is not fixed; nothing when
// there is none.
void WriteLargestEllipse(MarkupWriter& html, const PlanAdjustment& adjustment)
{
    const AdjustedPoint* largest = nullptr;
    // Compares the semi-major axes only. The strict comparison keeps the first of several equal
    // ones, so the same points in the same order give the same sentence.
    for (const AdjustedPoint& point : adjustment.points)
        if (point.role != PointRole::Fixed &&
            (largest == nullptr || point.ellipse.semiMajor > largest->ellipse.semiMajor))
            largest = &point;
    // With only fixed points, or none, the paragraph is left out entirely.
    if (largest == nullptr) return;
    html.Start("p");
    html.Attribute("id", "largest-ellipse");
    // The factor 2.45 takes a two-dimensional 1-sigma ellipse to 95 % probability: a semi-major
    // axis of 3.4 mm becomes about 8.3 mm.
    html.Text("Largest error ellipse (1σ): " +
              Fixed(largest->ellipse.semiMajor * kMmPerMetre, kSdDecimals) + " × " +
              Fixed(largest->ellipse.semiMinor * kMmPerMetre, kSdDecimals) + " mm at " +
              largest->name + ", bearing " + Fixed(largest->ellipse.bearing, kBearingDecimals) +
              " gon; × 2.45 for 95 %.");
    html.End();
    html.Newline();
}

// The observations data snooping flagged, or a line saying there are none.
void WriteFlagged(MarkupWriter& html, const PlanAdjustment& adjustment)
{
    // The list is written even when nothing was flagged, so it always has at least one item.
    html.Start("ul");
    html.Attribute("id", "flagged");
    html.Attribute("class", "diagnostics");
    html.Newline();
    for (const std::string& line : adjustment.flagged) {
        html.Element("li", line);
        html.Newline();
    }
    if (adjustment.flagged.empty()) {
        // The bound is part of the text and not read from the adjustment, so a change to the
        // test's bound must be repeated here.
        html.Element("li", "No observation flagged by data snooping (|w| ≤ 3.29).");
        html.Newline();
    }
    html.End();
    html.Newline();
}

// The determined points with their SDs and ellipses, up to kStationsListed
// of them, and a note on what the SDs are.
void WritePrecisions(MarkupWriter& html, const PlanAdjustment& adjustment)
{
    html.Start("table");
    html.Attribute("id", "precisions");
    html.Newline();
    HeaderRow(html, {"Point", "Role", "Easting", "Northing", "Height", "SD E (mm)", "SD N (mm)",
                     "SD H (mm)", "Semi-major (mm)", "Semi-minor (mm)", "Bearing (gon)"});
    html.Start("tbody");
    html.Newline();
    // Caps the table for large jobs; the points keep the order they have in the adjustment.
    const std::size_t listed = std::min(adjustment.points.size(), kStationsListed);
    for (std::size_t i = 0; i < listed; ++i) PrecisionRow(html, adjustment.points[i]);
    html.End();
    html.End();
    html.Newline();
    html.Start("p");
    html.Attribute("class", "more");
    // The flag picks the wording only; the table's values are printed as they come, with no
    // scaling by sigma0 here.
    std::string note = adjustment.aPosteriori
                           ? "SDs and ellipses are a-posteriori (1σ, scaled by each network's σ0)."
                           : "SDs and ellipses are a-priori (1σ, from the stated precisions); "
                             "multiply by σ0 for the a-posteriori ones.";
    // Tells the reader that the table was cut, and is omitted when every point is listed.
    if (listed < adjustment.points.size())
        note += " Points 1 to " + Grouped(listed) + " of " + Grouped(adjustment.points.size()) + ".";
    html.Text(note);
    html.End();
    html.Newline();
}

}  // namespace

void WriteAdjustment(MarkupWriter& html, const PlanModel& model)
{
    const PlanAdjustment& adjustment = model.adjustment;
    // Returns before anything is opened, so a job without an adjustment leaves no empty section.
    if (!adjustment.done) return;
    html.Start("section");
    html.Attribute("id", "adjustment");
    html.Newline();
    html.Element("h2", "Adjustment");
    html.Newline();
    html.Element("p", ModelText(adjustment));
    html.Newline();
    if (!adjustment.datum.empty()) {
        html.Start("p");
        html.Attribute("id", "datum");
        // Replaces the first byte by a capital to start a sentence, which relies on the text
        // beginning with "d". The check for empty above is needed because substr(1) throws on an
        // empty string.
        html.Text("D" + adjustment.datum.substr(1) + ".");
        html.End();
        html.Newline();
    }
    WriteNetworks(html, adjustment);
    WriteLargestEllipse(html, adjustment);
    WriteFlagged(html, adjustment);
    WritePrecisions(html, adjustment);
    // Closes the section after all its parts.
    html.End();
    html.Newline();
}

}  // namespace r326
