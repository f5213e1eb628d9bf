#include "reference_host/writing_grid.h"

#include <cstring>
#include <utility>

#include "survey/station_coordinates.h"

namespace r326 {

WritingGrid::WritingGrid(std::uint32_t lineLimit, OutputPipeline& pipeline, CodeSource codes)
    : TBDEGrid(lineLimit), pipeline_(pipeline), codes_(std::move(codes))
{
}

void WritingGrid::InsertPolRow(const ImpPolData& record, bool /*bounded*/)
{
    // The name set is only consulted when the station's name changes.
    if (records_ == 0 || std::memcmp(lastStation_, record.StaName, sizeof lastStation_) != 0) {
        std::memcpy(lastStation_, record.StaName, sizeof lastStation_);
        stationNames_.insert(StationName(record));
    }
    ++records_;
    pipeline_.Add(record, codes_ ? codes_() : std::string());
}

}  // namespace r326
