#pragma once
// The reference host's record grid: it passes each record the plug-in
// hands over on at once, through the output pipeline, and keeps none of
// them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/bde_grid.h"
#include "reference_host/record_sink.h"

namespace r326 {

// The code in effect for the point of the record arriving now (record
// bytes); empty when the host does not follow the codes.
using CodeSource = std::function<std::string()>;
// Sees each record as it arrives, after its code is taken; on the plug-in's
// thread (the adjustment's observations).
using RecordObserver = std::function<void(const ImpPolData&)>;

class WritingGrid final : public TBDEGrid {
public:
    // Passes every record to `sink` with the code `codes` gives for it
    // (none: empty codes), showing it to `observe` first (none: nobody).
    // The sink outlives the grid.
    WritingGrid(std::uint32_t lineLimit, RecordSink& sink, CodeSource codes = {},
                RecordObserver observe = {});

    void FinishImport() override {}
    void RefreshView() override {}
    // Passes `record` on; a Failure of an output passes through to the caller.
    void InsertPolRow(const ImpPolData& record, bool bounded) override;

    std::size_t Records() const { return records_; }
    // Station setups the records came from: runs of records with the same
    // station name (memory stays flat however many stations there are).
    std::size_t Stations() const { return stations_; }

private:
    RecordSink& sink_;
    CodeSource codes_;
    RecordObserver observe_;
    std::size_t records_ = 0;
    char lastStation_[sizeof ImpPolData::StaName] = {};
    std::size_t stations_ = 0;
};

}  // namespace r326
