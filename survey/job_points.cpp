#include "survey/job_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/angle_constants.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

PointCoordinates Midpoint(const PointCoordinates& a, const PointCoordinates& b)
{
    return {true, (a.easting + b.easting) / 2.0, (a.northing + b.northing) / 2.0,
            (a.height + b.height) / 2.0};
}

}  // namespace

const char* PointSourceName(PointSource source)
{
    switch (source) {
    case PointSource::Fixed: return "fixed";
    case PointSource::Adjusted: return "adjusted";
    case PointSource::Mean: return "mean";
    case PointSource::Station: return "station";
    case PointSource::Intersection: return "intersection";
    case PointSource::None: break;
    }
    return "";
}

JobPoints::JobPoints(StationTable stations, ControlTable control, double repeatToleranceMm)
    : stations_(std::move(stations)), control_(std::move(control)), repeatToleranceMm_(repeatToleranceMm)
{
}

std::size_t JobPoints::Find(std::string_view name) const
{
    return index_.Find(name, [this](std::size_t i) { return std::string_view(points_[i].name); });
}

std::size_t JobPoints::Entry(std::string_view name, std::string_view code)
{
    if (const std::size_t known = Find(name); known != NameIndex::kAbsent) return known;
    const std::size_t i = points_.size();
    JobPoint point;
    point.name = std::string(name);
    point.code = std::string(code);
    points_.push_back(std::move(point));
    sums_.emplace_back();
    index_.Add(name, i);
    return i;
}

void JobPoints::AddStation(std::string_view name, std::string_view code)
{
    Entry(name, code);
}

void JobPoints::AddObservation(const PointObservation& observation)
{
    const std::size_t i = Entry(observation.name, observation.code);
    if (!HasFiniteCoordinates(observation.point)) return;
    JobPoint& point = points_[i];
    Sums& sums = sums_[i];
    if (observation.directionOnly) {
        const auto [last, first] = intersected_.try_emplace(i, observation.point);
        if (!first) last->second = observation.point;
        else if (point.determinations == 0 && point.rejected == 0 && !sums.open.known)
            point.code = std::string(observation.code);
        return;
    }
    if (sums.open.known && !sums.openPaired && sums.openSetup == observation.setup &&
        sums.openFaceTwo != observation.faceTwo) {
        // The other face of the same pointing: one determination.
        sums.open = Midpoint(sums.open, observation.point);
        sums.openPaired = true;
        return;
    }
    const bool first = point.determinations == 0 && point.rejected == 0 && !sums.open.known;
    Close(i);
    if (first) point.code = std::string(observation.code);
    else if (observation.code != point.code) point.codesDisagree = true;
    sums.open = observation.point;
    sums.openSetup = observation.setup;
    sums.openFaceTwo = observation.faceTwo;
    sums.openPaired = false;
}

void JobPoints::Close(std::size_t i)
{
    JobPoint& point = points_[i];
    Sums& sums = sums_[i];
    if (!sums.open.known) return;
    const PointCoordinates p = sums.open;
    sums.open = PointCoordinates();
    if (point.determinations > 0) {
        const double count = point.determinations;
        const double offsetMm =
            std::hypot(p.easting - sums.easting / count, p.northing - sums.northing / count) *
            kMmPerMetre;
        const double riseMm = std::fabs(p.height - sums.height / count) * kMmPerMetre;
        if (offsetMm > repeatToleranceMm_ || riseMm > repeatToleranceMm_) {
            ++point.rejected;
            return;
        }
        sums.minEasting = std::min(sums.minEasting, p.easting);
        sums.minNorthing = std::min(sums.minNorthing, p.northing);
        sums.minHeight = std::min(sums.minHeight, p.height);
        sums.maxEasting = std::max(sums.maxEasting, p.easting);
        sums.maxNorthing = std::max(sums.maxNorthing, p.northing);
        sums.maxHeight = std::max(sums.maxHeight, p.height);
    } else {
        sums.minEasting = sums.maxEasting = p.easting;
        sums.minNorthing = sums.maxNorthing = p.northing;
        sums.minHeight = sums.maxHeight = p.height;
    }
    sums.easting += p.easting;
    sums.northing += p.northing;
    sums.height += p.height;
    ++point.determinations;
}

void JobPoints::SetStationMark(std::string_view name, const PointCoordinates& mark)
{
    const std::size_t i = Find(name);
    if (i != NameIndex::kAbsent && HasFiniteCoordinates(mark)) stationMarks_[i] = mark;
}

void JobPoints::SetAdjusted(std::string_view name, const PointCoordinates& point,
                            const JobPointPrecision* precision)
{
    const std::size_t i = Find(name);
    if (i == NameIndex::kAbsent || !HasFiniteCoordinates(point)) return;
    if (adjusted_.size() < points_.size()) adjusted_.resize(points_.size());
    adjusted_[i] = point;
    JobPoint& entry = points_[i];
    entry.precise = precision != nullptr;
    if (precision != nullptr) entry.precision = *precision;
}

void JobPoints::Settle(std::size_t i)
{
    Close(i);
    JobPoint& point = points_[i];
    const Sums& sums = sums_[i];
    const PointCoordinates adjusted = i < adjusted_.size() ? adjusted_[i] : PointCoordinates();
    const auto intersected = intersected_.find(i);
    const auto mark = stationMarks_.find(i);
    const std::string utf8 = Latin1AsUtf8(point.name);
    point.spreadMm = std::numeric_limits<double>::quiet_NaN();
    if (point.determinations > 0)
        point.spreadMm = std::max(std::hypot(sums.maxEasting - sums.minEasting,
                                             sums.maxNorthing - sums.minNorthing),
                                  sums.maxHeight - sums.minHeight) *
                         kMmPerMetre;
    if (const auto given = stations_.find(utf8); given != stations_.end()) {
        point.point = {true, given->second.easting, given->second.northing, given->second.height};
        point.source = PointSource::Fixed;
    } else if (const auto known = control_.find(utf8); known != control_.end()) {
        point.point = {true, known->second.easting, known->second.northing, known->second.height};
        point.source = PointSource::Fixed;
    } else if (adjusted.known) {
        point.point = adjusted;
        point.source = PointSource::Adjusted;
    } else if (point.determinations > 0) {
        const double count = point.determinations;
        point.point = {true, sums.easting / count, sums.northing / count, sums.height / count};
        point.source = PointSource::Mean;
    } else if (intersected != intersected_.end()) {
        point.point = intersected->second;
        point.source = PointSource::Intersection;
    } else if (mark != stationMarks_.end()) {
        point.point = mark->second;
        point.source = PointSource::Station;
    }
    if (point.source == PointSource::Fixed) point.precise = point.precise && adjusted.known;
}

void JobPoints::Visit(const JobPointSink& take)
{
    for (std::size_t i = 0; i < points_.size(); ++i) {
        Settle(i);
        take(points_[i]);
    }
}

}  // namespace r326
