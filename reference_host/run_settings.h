#pragma once
// The settings of the survey and of the adjustment as the options give
// them, built in one place so that each rule joining options is written
// once: --refraction K implies the curvature term.

#include "reference_host/run_options.h"
#include "survey/adjustment_input.h"
#include "survey/traverse_solver.h"

namespace r326 {

struct RunSettings {
    SurveySettings survey;
    AdjustmentSettings adjustment;  // used with --adjust
};

// The settings of a run of `options`; `localGrid`: the plan is drawn
// without coordinates, the survey puts its first station at 0,0,0.
// `gridScale` (GridScaleOf) reduces the survey's and the adjustment's
// distances to the grid.
RunSettings SettingsOf(const Options& options, bool localGrid, const GridScale& gridScale = {});

}  // namespace r326
