/*
 * Counts the records and station runs of an import while passing each record to its sink.
 */
#include "reference_host/writing_grid.h"

#include <cstring>
#include <utility>


namespace r326 {

WritingGrid::WritingGrid(std::uint32_t lineLimit, RecordSink& sink, CodeSource codes,
                         RecordObserver observe)
    : TBDEGrid(lineLimit), sink_(sink), codes_(std::move(codes)), observe_(std::move(observe))
{
}

void WritingGrid::InsertPolRow(const ImpPolData& record, bool /*bounded*/)
{
    // The first record needs its own test, as an empty station name would equal the zeroed
    // lastStation_. Stations A, A, B, A count as three runs.
    if (records_ == 0 || std::memcmp(lastStation_, record.StaName, sizeof lastStation_) != 0) {
        std::memcpy(lastStation_, record.StaName, sizeof lastStation_);
        ++stations_;
    }
    ++records_;
    RecordOrigin origin = codes_ ? codes_(record) : RecordOrigin();
    if (observe_) observe_(record, origin.line);
    sink_.Add(record, std::move(origin.code), origin.line);
}

}  // namespace r326
