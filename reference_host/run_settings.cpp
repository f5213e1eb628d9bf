/*
 * Turns the options into the settings of the survey and of the adjustment in one pass. The
 * standard deviations of directions, distances and centring, the curvature and refraction terms
 * and the grid scale go to both halves with the same values, so a new option that concerns both
 * has to be copied twice here.
 */
#include "reference_host/run_settings.h"

namespace r326 {

RunSettings SettingsOf(const Options& options, bool localGrid, const GridScale& gridScale)
{
    // Heights with (1 - K) D^2/2R: --curvature alone is K = 0, and
    // --refraction K brings the curvature term with it.
    const bool curvature = options.curvature || options.refraction;
    // Without --refraction the coefficient is 0, whatever refractionK holds. With --refraction
    // 0.13 alone, both halves get curvature on and K = 0.13.
    const double refraction = options.refraction ? options.refractionK : 0.0;

    RunSettings settings;
    settings.survey.curvature = curvature;
    settings.survey.refraction = refraction;
    settings.survey.tolerances = options.tolerances;
    settings.survey.limits = options.limits;
    settings.survey.rule = options.traverseRule;
    settings.survey.precisions.sdDirectionMgon = options.sdDirectionMgon;
    settings.survey.precisions.sdCenteringMm = options.sdCenteringMm;
    settings.survey.precisions.sdDistanceMm = options.sdDistanceMm;
    settings.survey.precisions.sdDistancePpm = options.sdDistancePpm;
    settings.survey.localGrid = localGrid;
    settings.adjustment.sdDirectionMgon = options.sdDirectionMgon;
    settings.adjustment.sdDistanceMm = options.sdDistanceMm;
    settings.adjustment.sdDistancePpm = options.sdDistancePpm;
    settings.adjustment.sdZenithMgon = options.sdZenithMgon;
    settings.adjustment.sdCenteringMm = options.sdCenteringMm;
    settings.adjustment.aPosteriori = options.sigma0APosteriori;
    settings.adjustment.curvature = curvature;
    settings.adjustment.refraction = refraction;
    settings.survey.gridScale = gridScale;
    settings.adjustment.gridScale = gridScale;
    return settings;
}

}  // namespace r326
