#include "reference_host/writing_grid.h"

#include <cstring>
#include <utility>


namespace r326 {

WritingGrid::WritingGrid(std::uint32_t lineLimit, RecordSink& sink, CodeSource codes)
    : TBDEGrid(lineLimit), sink_(sink), codes_(std::move(codes))
{
}

void WritingGrid::InsertPolRow(const ImpPolData& record, bool /*bounded*/)
{
    if (records_ == 0 || std::memcmp(lastStation_, record.StaName, sizeof lastStation_) != 0) {
        std::memcpy(lastStation_, record.StaName, sizeof lastStation_);
        ++stations_;
    }
    ++records_;
    sink_.Add(record, codes_ ? codes_() : std::string());
}

}  // namespace r326
