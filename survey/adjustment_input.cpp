#include "survey/adjustment_input.h"

namespace r326 {

void ObservationSet::Add(long line, const std::string& station, const std::string& point,
                         double horizAngle, double zenithAngle, double slopeDist,
                         double instHeight, double targetHeight)
{
    Observation observation;
    observation.line = line;
    observation.station = Intern(station);
    observation.point = Intern(point);
    const bool sameSetup = !observations_.empty() &&
                           observations_.back().station == observation.station &&
                           observations_.back().instHeight == instHeight;
    if (!sameSetup) ++setups_;
    observation.setup = static_cast<std::uint32_t>(setups_ - 1);
    observation.horizAngle = horizAngle;
    observation.zenithAngle = zenithAngle;
    observation.slopeDist = slopeDist;
    observation.instHeight = instHeight;
    observation.targetHeight = targetHeight;
    observations_.push_back(observation);
}

std::uint32_t ObservationSet::Find(const std::string& name) const
{
    const auto found = index_.find(name);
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
