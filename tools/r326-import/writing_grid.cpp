/*
 * Turns a stream of records into writer calls, grouped by runs of equal station name and code.
 * Each record goes out at once, and its station follows when the run ends. Only a change of
 * station triggers a coordinate lookup; FinishImport must come last to release the final station.
 */
#include "writing_grid.h"

#include <cstring>

namespace r326 {

namespace {

std::string_view Text(const char* field, std::size_t size)
{
    // A field filled to its last byte has no terminator, so the length is bounded by the field
    // size.
    return std::string_view(field, strnlen(field, size));
}

}  // namespace

WritingGrid::WritingGrid(std::uint32_t lineLimit, RecordWriter& writer,
                         const StationTable* stations, bool curvature)
    : TBDEGrid(lineLimit), writer_(writer), stations_(stations), curvature_(curvature)
{
}

void WritingGrid::BeginStation(const ImpPolData& record)
{
    std::memcpy(station_.name, record.StaName, sizeof station_.name);
    std::memcpy(station_.code, record.StaCode, sizeof station_.code);
    station_.coordinates = nullptr;
    haveStation_ = true;
    const std::string name = StationName(record);
    stationNames_.insert(name);
    if (stations_ == nullptr) return;
    const auto found = stations_->find(name);
    // The insert succeeds once per name, so a station that returns later is not listed again.
    if (found != stations_->end())
        station_.coordinates = &found->second;
    else if (reported_.insert(name).second)
        unlocated_.push_back(name);
}

void WritingGrid::EndStation()
{
    if (!haveStation_) return;
    OutputStation station{Text(station_.name, sizeof station_.name),
                          Text(station_.code, sizeof station_.code), PointCoordinates()};
    if (station_.coordinates != nullptr)
        station.mark = {true, station_.coordinates->easting, station_.coordinates->northing,
                        station_.coordinates->height};
    writer_.Station(station);
    // Cleared so that a repeated call passes nothing on.
    haveStation_ = false;
}

void WritingGrid::InsertPolRow(const ImpPolData& record, bool /*bounded*/)
{
    if (!haveStation_ ||
        Text(record.StaName, sizeof record.StaName) != Text(station_.name, sizeof station_.name) ||
        Text(record.StaCode, sizeof record.StaCode) != Text(station_.code, sizeof station_.code)) {
        // Must precede BeginStation, which overwrites station_. Runs A, B, A pass on three
        // stations.
        EndStation();
        BeginStation(record);
    }
    PointCoordinates point;
    if (station_.coordinates != nullptr) point = LocatePoint(record, *station_.coordinates, curvature_);
    writer_.Write(OutputRecord{record, std::string_view(), point});
    ++records_;
}

void WritingGrid::FinishImport()
{
    EndStation();
}

}  // namespace r326
