#pragma once
// --adjust in the run: the observations of every record collected as the
// plug-in hands them over, the least-squares adjustment after the import,
// and what it found in words for stderr.

#include <cstdint>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/control_points.h"
#include "survey/station_coordinates.h"

namespace r326 {

class JobAdjustment {
public:
    explicit JobAdjustment(const AdjustmentSettings& settings) : settings_(settings) {}

    // The next record, from the point block at download line `line`.
    void Add(const ImpPolData& record, std::uint64_t line);

    // Adjusts what was collected. A network that cannot be solved is a
    // Failure (ErrorKind::Data) naming `label`.
    void Adjust(const StationTable& stations, const ControlTable& control,
                const std::string& label);

    const ObservationSet& Observations() const { return set_; }
    const AdjustmentResult& Result() const { return result_; }

    // The summary for stderr, one line each (without the program's prefix).
    std::vector<std::string> SummaryLines() const;
    // "LABEL:LINE: warning: ..." for every flagged observation, worst first.
    std::vector<std::string> FlagLines(const std::string& label) const;

private:
    AdjustmentSettings settings_;
    ObservationSet set_;
    AdjustmentResult result_;
};

}  // namespace r326
