#pragma once
// The reference host's record grid: it passes each record the plug-in
// hands over to a writer at once, with its point located when station
// coordinates are given, and keeps none of them.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bde_grid.h"
#include "record_writer.h"
#include "station_coordinates.h"

namespace r326 {

class WritingGrid final : public TBDEGrid {
public:
    // Writes to `writer`. With `stations` (nullptr: no coordinates columns)
    // every point is located from its station, with the earth-curvature
    // term when `curvature` is set. `stations` and `writer` outlive the grid.
    WritingGrid(std::uint32_t lineLimit, RecordWriter& writer, const StationTable* stations,
                bool curvature);

    // Passes on the last station.
    void FinishImport() override;
    void RefreshView() override {}
    // Writes `record`; a Failure of the writer passes through to the caller.
    void InsertPolRow(const ImpPolData& record, bool bounded) override;

    std::size_t Records() const { return records_; }
    // Stations of distinct names the records came from.
    std::size_t Stations() const { return stationNames_.size(); }
    // Names of the stations without coordinates, each once, in record order.
    const std::vector<std::string>& Unlocated() const { return unlocated_; }

private:
    // The station of the records arriving now: looked up once, when its
    // name or code changes, not for every record.
    struct CurrentStation {
        char name[sizeof ImpPolData::StaName] = {};
        char code[sizeof ImpPolData::StaCode] = {};
        const StationCoordinates* coordinates = nullptr;  // nullptr: none known
    };

    void BeginStation(const ImpPolData& record);
    void EndStation();

    RecordWriter& writer_;
    const StationTable* stations_;
    bool curvature_;
    bool haveStation_ = false;
    CurrentStation station_;
    std::size_t records_ = 0;
    std::set<std::string> stationNames_;
    std::set<std::string> reported_;
    std::vector<std::string> unlocated_;
};

}  // namespace r326
