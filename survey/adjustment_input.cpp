/*
 * Turns point blocks into compact observations, replacing each name by a dense index in order of
 * first appearance and numbering setups as they begin; blocks must arrive in download order, since
 * a block is compared only with the one before it.
 */
#include "survey/adjustment_input.h"

namespace r326 {

void ObservationSet::Add(const PointBlock& block)
{
    Observation observation;
    observation.line = block.line;
    observation.station = Intern(block.station);
    observation.point = Intern(block.point);
    // Stations A, A, B, A at one instrument height get setups 0, 0, 1, 2: returning to A starts
    // afresh.
    const bool sameSetup = !observations_.empty() &&
                           observations_.back().station == observation.station &&
                           observations_.back().instHeight == block.instHeight;
    if (!sameSetup) ++setups_;
    observation.setup = static_cast<std::uint32_t>(setups_ - 1);
    observation.horizAngle = block.horizAngle;
    observation.zenithAngle = block.zenithAngle;
    observation.slopeDist = block.slopeDist;
    observation.instHeight = block.instHeight;
    observation.targetHeight = block.targetHeight;
    observations_.push_back(observation);
}

std::uint32_t ObservationSet::Find(const std::string& name) const
{
    const auto found = index_.find(name);
    // Valid indices stay below names_.size(), so that value means not found.
    return found == index_.end() ? static_cast<std::uint32_t>(names_.size()) : found->second;
}

std::uint32_t ObservationSet::Intern(const std::string& name)
{
    const auto found = index_.find(name);
    if (found != index_.end()) return found->second;
    const auto index = static_cast<std::uint32_t>(names_.size());
    names_.push_back(name);
    index_.emplace(name, index);
    return index;
}

}  // namespace r326
