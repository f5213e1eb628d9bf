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

// Where the record arriving now came from: the code in effect for its
// point (record bytes) and the download line of its point block; an empty
// code and line 0 when the host does not follow the download.
struct RecordOrigin {
    std::string code;
    std::uint64_t line = 0;
};
using CodeSource = std::function<RecordOrigin(const ImpPolData&)>;
// Sees each record as it arrives, after its code is taken, with the line
// of its point block; on the plug-in's thread (the adjustment's
// observations).
using RecordObserver = std::function<void(const ImpPolData&, std::uint64_t line)>;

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
