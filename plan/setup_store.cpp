/*
 * Keeps setups in index order in two places: the first spilled_ in the file, later ones in
 * buffer_. Add moves a full buffer to the file. SetMark changes a buffered setup in place but only
 * records the mark of a filed one, which At lays over the chunk it reads.
 */
#include "plan/setup_store.h"

#include <algorithm>
#include <cstdint>

namespace r326 {

void SetupStore::Add(const PlanSetup& setup)
{
    if (buffer_.size() >= kSetupsInMemory) {
        file_.Append(buffer_.data(), buffer_.size() * sizeof(PlanSetup));
        spilled_ += buffer_.size();
        buffer_.clear();
    }
    buffer_.push_back(setup);
}

void SetupStore::SetMark(std::size_t index, const PointCoordinates& mark)
{
    if (index >= spilled_) {
        buffer_[index - spilled_].SetMark(mark);
        return;
    }
    PlanSetup placed;
    placed.SetMark(mark);
    marked_[index] = {placed.easting, placed.northing};
    // The chunk already read would otherwise go on showing the old mark.
    if (index >= chunkStart_ && index - chunkStart_ < chunk_.size())
        chunk_[index - chunkStart_].SetMark(mark);
}

const PlanSetup& SetupStore::At(std::size_t index) const
{
    if (index >= spilled_) return buffer_[index - spilled_];
    if (index < chunkStart_ || index - chunkStart_ >= chunk_.size()) {
        // Index 5000 falls in the chunk from 5000 - 904 = 4096. Loading another chunk overwrites
        // what earlier references point to.
        chunkStart_ = index - index % kSetupsReadAtOnce;
        chunk_.resize(std::min(kSetupsReadAtOnce, spilled_ - chunkStart_));
        file_.Read(std::uint64_t{chunkStart_} * sizeof(PlanSetup), chunk_.data(), chunk_.size() * sizeof(PlanSetup));
        const std::size_t end = chunkStart_ + chunk_.size();
        for (auto it = marked_.lower_bound(chunkStart_); it != marked_.end() && it->first < end; ++it) {
            chunk_[it->first - chunkStart_].easting = it->second.first;
            chunk_[it->first - chunkStart_].northing = it->second.second;
        }
    }
    return chunk_[index - chunkStart_];
}

}  // namespace r326
