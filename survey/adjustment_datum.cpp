// Adjuster: the points, setups and residual slots of a result before a
// run, and at the approximate values when the network cannot be adjusted;
// the points and setups the horizontal network leaves free; the fixed
// points the network uses.

#include "survey/network_adjuster.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace r326 {

// Sizes and resets the points, setups and residuals of `out` from the current approximation. It
// has to run before Approximate and AdjustHorizontal, which index into these vectors, and again
// after LeaveOut, because roles and solved flags are copied here.
void Adjuster::Prepare(AdjustmentResult& out) const
{
    const std::vector<Observation>& observations = set_.Observations();
    out.points.assign(set_.Names(), AdjustedPoint());
    for (std::uint32_t i = 0; i < set_.Names(); ++i) {
        out.points[i].name = set_.Name(i);
        out.points[i].role = approximation_.points[i].role;
        out.points[i].station = approximation_.points[i].station;
    }
    out.setups.assign(approximation_.setups.size(), AdjustedSetup());
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i) {
        const ApproximateSetup& setup = approximation_.setups[i];
        AdjustedSetup& adjusted = out.setups[i];
        // The observations of a setup lie together from begin to end, so the first one gives its
        // station and line.
        const Observation& first = observations[setup.begin];
        adjusted.station = set_.Name(first.station);
        adjusted.firstLine = first.line;
        adjusted.fixedOrientation = setup.fixedOrientation;
        adjusted.solved = setup.solved;
    }
    // Each observation owns kKinds neighbouring slots, one per kind, used or not. With three
    // kinds, the distance of observation 4 is in slot 4 * 3 + 1 = 13.
    out.residuals.assign(observations.size() * kKinds, ObservationResidual());
    out.unsolvedObservations = 0;
    for (std::size_t index = 0; index < observations.size(); ++index) {
        if (!approximation_.setups[observations[index].setup].solved) ++out.unsolvedObservations;
        const ReducedObservation& reduced = reduced_[index];
        // The order must match ObservationKind, as k is cast to a kind below. The direction is
        // turned from radians into gon.
        const double observed[kKinds] = {reduced.direction * kGonPerRadian, reduced.horizontal,
                                         reduced.heightDifference};
        for (std::size_t k = 0; k < kKinds; ++k) {
            const auto kind = static_cast<ObservationKind>(k);
            ObservationResidual& residual = out.residuals[Slot(index, kind)];
            residual.observation = static_cast<std::uint32_t>(index);
            residual.kind = kind;
            residual.observed = observed[k];
            // Until an adjustment replaces it, the adjusted value equals the observed one, and w
            // is NaN to show that no test was made.
            residual.adjusted = observed[k];
            residual.used = Usable(index, kind);
            residual.w = kNaN;
            residual.flagged = false;
            residual.uncontrolled = !residual.used;
        }
    }
}

// Fills in the approximate coordinates and orientations as the result. Prepare must have sized
// `out` first.
void Adjuster::Approximate(AdjustmentResult& out) const
{
    for (std::size_t i = 0; i < set_.Names(); ++i) {
        const ApproximatePoint& point = approximation_.points[i];
        AdjustedPoint& adjusted = out.points[i];
        // An unsolved point keeps the defaults Prepare gave it, so no coordinates are made up for
        // it.
        if (point.role == PointRole::Unsolved) continue;
        adjusted.easting = point.easting;
        adjusted.northing = point.northing;
        adjusted.height = point.height;
        adjusted.hasHeight = std::isfinite(point.height);
    }
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i)
        out.setups[i].orientation = OnCircleGon(approximation_.setups[i].orientation * kGonPerRadian);
}

// Takes the points and setups with an undetermined unknown out of the approximation and returns
// whether any was taken out. The columns in `free` refer to the last NumberUnknowns, so it must be
// called before the unknowns are numbered again; the changed roles and solved flags take effect at
// the next numbering.
bool Adjuster::LeaveOut(const std::vector<int>& free)
{
    const std::size_t names = set_.Names();
    // `free` is ascending and not empty.
    std::vector<char> freeColumn(static_cast<std::size_t>(free.back()) + 1, 0);
    for (int c : free) freeColumn[static_cast<std::size_t>(c)] = 1;
    // Column -1 marks something without an unknown, and columns above the largest free one lie
    // outside freeColumn; neither is free.
    auto isFree = [&freeColumn](int c) {
        return c >= 0 && static_cast<std::size_t>(c) < freeColumn.size() &&
               freeColumn[static_cast<std::size_t>(c)] != 0;
    };
    const std::vector<Observation>& observations = set_.Observations();
    bool any = false;
    const std::vector<long> firstLines = FirstLines();
    for (std::size_t i = 0; i < names; ++i) {
        // One free coordinate is enough to drop the point: with its easting in column 6 and its
        // northing in 7, a free 7 alone leaves it out.
        if (column_[i] < 0 || !(isFree(column_[i]) || isFree(column_[i] + 1))) continue;
        approximation_.points[i].role = PointRole::Unsolved;
        const std::string& name = set_.Name(static_cast<std::uint32_t>(i));
        undetermined_.push_back({name, firstLines[i],
                                 "point '" + name +
                                     "' is not determined by the network: it is left without "
                                     "coordinates"});
        any = true;
    }
    for (std::size_t i = 0; i < approximation_.setups.size(); ++i) {
        ApproximateSetup& setup = approximation_.setups[i];
        if (!setup.solved) continue;
        const Observation& first = observations[setup.begin];
        // A setup cannot outlast its station. This relies on the loop above having already changed
        // the roles of the free points.
        const bool standsFree = approximation_.points[first.station].role == PointRole::Unsolved;
        if (!standsFree && !isFree(orientationColumn_[i])) continue;
        setup.solved = false;
        // A setup lost with its station gets no warning of its own, as the point is already in
        // undetermined_.
        if (!standsFree)
            warnings_.push_back("the setup of '" + set_.Name(first.station) + "' (" +
                                LineName(first.line) + ") is not oriented by the network: its point blocks are left out");
        any = true;
    }
    // A side shot whose setups are all left out has nothing to come from.
    std::vector<char> sighted(names, 0);
    for (const Observation& observation : observations)
        if (approximation_.setups[observation.setup].solved) sighted[observation.point] = 1;
    for (std::size_t i = 0; i < names; ++i)
        if (approximation_.points[i].role == PointRole::SideShot && !sighted[i])
            approximation_.points[i].role = PointRole::Unsolved;
    return any;
}

// Gives for each name the line where a solved setup first uses it, as station or as sighted point,
// in the order of the setups. A name that no solved setup uses keeps 0.
std::vector<long> Adjuster::FirstLines() const
{
    const std::vector<Observation>& observations = set_.Observations();
    std::vector<long> lines(set_.Names(), 0);
    for (const ApproximateSetup& setup : approximation_.setups) {
        if (!setup.solved) continue;
        for (std::size_t i = setup.begin; i < setup.end; ++i) {
            for (std::uint32_t name : {observations[i].station, observations[i].point})
                if (lines[name] == 0) lines[name] = observations[i].line;
        }
    }
    return lines;
}

// Names the fixed points that the network really uses, separated into given stations and control
// points. A fixed point that is neither the station of a solved setup nor sighted by a used
// observation is not listed.
AdjustmentDatum Adjuster::Datum(const AdjustmentResult& out) const
{
    AdjustmentDatum datum;
    datum.local = approximation_.localGrid;
    // A local grid rests on no given coordinates, so both lists stay empty.
    if (datum.local) return datum;
    std::vector<char> used(set_.Names(), 0);
    const std::vector<Observation>& observations = set_.Observations();
    for (const ApproximateSetup& setup : approximation_.setups)
        if (setup.solved) used[observations[setup.begin].station] = 1;
    for (const ObservationResidual& residual : out.residuals)
        if (residual.used) used[observations[residual.observation].point] = 1;
    for (std::uint32_t i = 0; i < set_.Names(); ++i) {
        const ApproximatePoint& point = approximation_.points[i];
        if (point.role != PointRole::Fixed || !used[i]) continue;
        (point.givenStation ? datum.stations : datum.control).push_back(set_.Name(i));
    }
    return datum;
}

}  // namespace r326
