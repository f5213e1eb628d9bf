/*
 * Computes how ground coordinates map onto the plot. The extent of everything located is centred
 * and scaled to fit, then that scale is converted to a print denominator, rounded up and converted
 * back. Rounding up shrinks the drawing, so it stays within the margins. The two 1-2-5 helpers use
 * the same decade-and-step search, and no state is kept between calls.
 */
#include "plan/plan_sheet.h"
#include "geometry/angle_constants.h"

#include <algorithm>
#include <cmath>

namespace r326 {

namespace {

// Room left free inside the plot area around the fitted survey, for the
// labels of the outermost points.
constexpr double kFitMargin = 40.0;
// The smallest spread shown, in units of the data (a single point).
constexpr double kMinimumSpread = 1.0;

}  // namespace

bool IsLocated(const PointCoordinates& at)
{
    return at.known && std::isfinite(at.easting) && std::isfinite(at.northing);
}

PlanMapping FitPlan(const PlanModel& model)
{
    PlanMapping mapping;
    PlanExtent extent = model.marks != nullptr ? model.markExtent : PlanExtent{};
    VisitSetups(model, [&extent](std::string_view, const PointCoordinates& mark) {
        if (IsLocated(mark)) extent.Include(mark.easting, mark.northing);
    });
    // With marks present, points holds only the first records, and markExtent has already covered
    // the located ones.
    if (model.marks == nullptr)
        for (const PlanPoint& point : model.points)
            if (IsLocated(point.at)) extent.Include(point.at.easting, point.at.northing);
    if (!extent.any) return mapping;
    // Halving before adding keeps the sum of two huge coordinates from overflowing.
    mapping.easting0 = extent.minEasting / 2.0 + extent.maxEasting / 2.0;
    mapping.northing0 = extent.minNorthing / 2.0 + extent.maxNorthing / 2.0;
    const double spreadE = std::max(extent.maxEasting - extent.minEasting, kMinimumSpread);
    const double spreadN = std::max(extent.maxNorthing - extent.minNorthing, kMinimumSpread);
    const double fitted = std::min((kPlotWidth - 2.0 * kFitMargin) / spreadE,
                                   (kPlotHeight - 2.0 * kFitMargin) / spreadN);
    // A 100 m by 100 m survey fits at min(800/100, 688/100) = 6.88 units a metre, about 1:581;
    // that rounds to 1:1000, a scale of 4.
    const double denominator = RoundScaleDenominator(PrintScaleDenominator(fitted));
    mapping.scale = denominator > 0.0
                        ? kMmPerMetre / (denominator * kPaperMillimetresPerUnit)
                        : fitted;
    return mapping;
}

double PrintScaleDenominator(double scale)
{
    // The negated comparison also rejects NaN.
    if (!(scale > 0.0) || !std::isfinite(scale)) return 0.0;
    const double denominator = kMmPerMetre / (scale * kPaperMillimetresPerUnit);
    return std::isfinite(denominator) ? denominator : 0.0;
}

double RoundScaleDenominator(double denominator)
{
    if (!(denominator > 0.0) || !std::isfinite(denominator)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(denominator)));
    // The tolerance keeps rounding noise just above a round value from jumping to the next step.
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * decade >= denominator * (1.0 - 1e-12)) return step * decade;
    return 10.0 * decade;
}

double RoundUp125(double least)
{
    if (!(least > 0.0) || !std::isfinite(least)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= least * (1.0 - 1e-12)) return step * decade;
    return 10.0 * decade;
}

double RoundDown125(double most)
{
    if (!(most > 0.0) || !std::isfinite(most)) return 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    // Steps run downwards so the first match is the largest; 10 matters if log10 lands a decade
    // low.
    for (const double step : {10.0, 5.0, 2.0, 1.0})
        if (step * decade <= most * (1.0 + 1e-12)) return step * decade;
    return decade;
}

}  // namespace r326
