#pragma once
// The report page: one self-contained HTML file (inline SVG and CSS, no
// script, nothing fetched) that shows a download at a glance: the plan
// view, the table of stations (id="stations": coordinates, orientation and
// its standard deviation, backsights, largest residual, source), the
// download's diagnostics (id="diagnostics") and the records (id="records"),
// and after an adjustment the adjustment (id="adjustment": the model, each
// network's statistics and global test, the flagged observations, the
// largest error ellipse and the precision of the first kStationsListed
// points it determined, id="precisions"),
// in collapsed pages of kRecordsPerPage when there are more than
// kRecordsShownOpen. A large job lists the records its model keeps (the
// first ones) and says where the rest are; the station table lists the
// first kStationsListed stations likewise. It prints on A4: the plan and the tables upright, the
// records across (landscape) and every collapsed page opened, where the
// browser can (Chromium does).

#include <cstddef>
#include <string>

#include "plan/plan_model.h"

namespace r326 {

// Records shown without opening anything; above this they are paged.
inline constexpr std::size_t kRecordsShownOpen = 100;
// Records on one collapsed page of the records table.
inline constexpr std::size_t kRecordsPerPage = 250;

// Stations listed in the station table; more are counted.
inline constexpr std::size_t kStationsListed = 1000;

// Appends the page for `model` to `out`.
void WriteHtmlReport(const PlanModel& model, std::string& out);

}  // namespace r326
