#pragma once
// The plan view's furniture: the title above the plot, the north arrow and
// the scale bar of a round length at the top of the side panel, and the
// title block at its bottom (the job's metadata, the date of the run, the
// adjustment's datum and tests, the coordinate reference system, the print
// scale and the grid interval).

#include <cstddef>
#include <string>
#include <vector>

#include "plan/markup_writer.h"
#include "plan/plan_model.h"
#include "plan/plan_sheet.h"

namespace r326 {

// The length of the scale bar: the longest of 1, 2 and 5 × 10^k units that
// is drawn at most `maxLength` picture units long at `scale`; 0 when
// `scale` is not a positive finite number.
double ScaleBarLength(double scale, double maxLength);

// The job's name: the value of its first JOB header line (key in any
// case, value not empty); empty when it has none.
std::string JobName(const PlanModel& model);

// The heading above the plot: the job's name with the download's file
// name (PlanModel::title) below it in smaller type (class="source"), or the
// file name alone without a JOB line, or "Plan view" without either; each
// shortened to fit across the picture. A warning stands at the right of
// the second line when the coordinates are assumed.
void WriteTitle(MarkupWriter& svg, const PlanModel& model);

void WriteNorthArrow(MarkupWriter& svg);

// The scale bar of `mapping`, its ends labelled 0 and its length in `unit`;
// nothing when it has no length.
void WriteScaleBar(MarkupWriter& svg, const PlanMapping& mapping, const std::string& unit);

// The lines of the title block: the job's metadata (up to a few lines, the
// rest counted), the date of the run, after an adjustment its datum (over
// up to two lines) and each network's sigma0 and global test, the
// coordinate reference system, the print scale (for a plan in metres) and
// the grid interval, each shortened to the panel's width.
std::vector<std::string> TitleBlockLines(const PlanModel& model, const PlanMapping& mapping);

// The top of the title block of `lines` lines, which ends at the plot's
// bottom.
double TitleBlockTop(std::size_t lines);

// The title block of `lines`, boxed from `top` down to the plot's bottom.
void WriteTitleBlock(MarkupWriter& svg, const std::vector<std::string>& lines, double top);

}  // namespace r326
