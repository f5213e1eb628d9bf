// TraverseSolver: direction-only pointings. Each is a ray from its solved
// station; the rays of a point from two or more setups are intersected, and
// a point observed so from one station only is warned of.

#include "survey/traverse_solver.h"

#include <string>
#include <string_view>
#include <vector>

#include "geometry/angle_constants.h"
#include "geometry/survey_geometry.h"
#include "text/formatted_number.h"

namespace r326 {

namespace {

// The phrase follows the colon in the warning of IntersectRays. TooFewRays and None leave the
// switch and share the last text.
const char* FaultText(IntersectionFault fault)
{
    switch (fault) {
    case IntersectionFault::Parallel: return "their rays do not cross";
    case IntersectionFault::Behind: return "their rays cross behind a station";
    case IntersectionFault::TooFewRays:
    case IntersectionFault::None: break;
    }
    return "too few rays";
}

}  // namespace

// Returns the coordinates to emit for this record: those of a known point as they stand, or else
// the latest intersection of the point's rays. The result is empty while the point has one ray or
// none of its intersections has succeeded.
PointCoordinates TraverseSolver::SightDirection(const std::string& pointName,
                                                const Sighting& sighting, std::uint64_t line)
{
    const KnownPoint target = Known(pointName);
    if (target.known) return {true, target.easting, target.northing, target.height};
    // A direction to the station's own mark says nothing of where it is.
    if (pointName == current_.name || pointName.size() > kNameBytes) return {};
    // The entry is built as a copy and put back once at the end, with its warning flags.
    DirectionRays entry{};
    if (const DirectionRays* earlier = rays_.Find(pointName)) {
        entry = *earlier;
    } else {
        std::string_view oldestName;
        // A new name in a full table costs the oldest point its place, so that point's lone ray is
        // warned of now. A name already held needs no room and skips this.
        DirectionRays* oldest = rays_.Size() == rays_.Capacity() ? rays_.Oldest(oldestName) : nullptr;
        if (oldest != nullptr)
            CheckLoneRay(oldestName, *oldest, " (no longer remembered: the survey keeps the rays "
                                              "of the last " +
                                                  std::to_string(rays_.Capacity()) + " points)");
        entry.firstLine = line;
        entry.firstStation.Set(current_.name);
    }
    AddRay(entry, sighting);
    // A second face changes a bearing without adding a ray, so the intersection is computed anew
    // for either.
    if (entry.count >= 2) IntersectRays(pointName, entry, line);
    rays_.Put(pointName, entry);
    return entry.located;
}

// Turns the direction into a bearing with the station's orientation, so the station must be
// oriented before its pointings arrive here.
void TraverseSolver::AddRay(DirectionRays& entry, const Sighting& sighting) const
{
    const double bearing = GonSumWrap(sighting.direction, station_.orientation);
    // Comparing with the last ray is enough: ResetStation raises setup_ for each station, so an
    // older setup does not come back.
    const int last = entry.count - 1;
    if (last >= 0 && entry.setups[last] == setup_) {
        // Another pointing from the same setup (the other face): one ray,
        // the mean of their bearings; the zenith only where the target
        // height is the same.
        IntersectionRay& ray = entry.rays[last];
        // A running mean taken through the signed difference, so that it holds across zero:
        // 399.998 and then 0.002 gon differ by +0.004, half of which gives 400.000, that is 0, and
        // not 200.
        const double n = ++entry.pointings[last];
        ray.bearing = OrientationOnCircle(ray.bearing + GonDiffSigned(bearing, ray.bearing) / n);
        if (ray.targetHeight == sighting.targetHeight)
            ray.zenith += (sighting.zenith - ray.zenith) / n;
        return;
    }
    // Further setups are dropped once the array is full. The test stands below the merging, so the
    // last ray kept can still take its other face.
    if (entry.count == kMaxRays) return;
    IntersectionRay& ray = entry.rays[entry.count];
    ray.easting = station_.easting;
    ray.northing = station_.northing;
    ray.bearing = bearing;
    ray.axisHeight = station_.height + sighting.instHeight;
    ray.targetHeight = sighting.targetHeight;
    ray.zenith = sighting.zenith;
    // Without a finite factor the ray keeps its default scale.
    if (std::isfinite(current_.gridScaleFactor)) ray.gridScale = current_.gridScaleFactor;
    entry.setups[entry.count] = setup_;
    entry.pointings[entry.count] = 1;
    ++entry.count;
}

void TraverseSolver::IntersectRays(const std::string& pointName, DirectionRays& entry,
                                   std::uint64_t line)
{
    // Copies just the filled part of the fixed-size array.
    const std::vector<IntersectionRay> rays(entry.rays, entry.rays + entry.count);
    const Intersection found =
        Intersect(rays, settings_.precisions.sdDirectionMgon, CurvatureFactor());
    const std::string from =
        entry.count == 2 ? "stations '" + std::string(entry.firstStation.View()) + "' and '" +
                               current_.name + "'"
                         : std::to_string(entry.count) + " stations";
    if (!found.Located()) {
        // Rays that meet once keep that intersection.
        if (entry.warned) return;
        entry.warned = true;
        Check(line, CheckKind::Intersection,
              "point '" + pointName + "' observed by directions only from " + from + ": " +
                  FaultText(found.fault) +
                  (entry.located.known ? "; it keeps its earlier intersection"
                                       : "; it has no coordinates"));
        return;
    }
    // Each success replaces the earlier intersection, so a third ray refines what two gave.
    entry.located = {true, found.easting, found.northing, found.height};
    // The flag is shared with the failure above: a point gets one intersection warning, whichever
    // comes first.
    if (entry.warned || found.angleGon >= kPoorIntersectionGon) return;
    entry.warned = true;
    Check(line, CheckKind::Intersection,
          "point '" + pointName + "' intersected from " + from + " at " +
              Formatted("%.1f", found.angleGon) + " gon, under " +
              Formatted("%.0f", kPoorIntersectionGon) +
              " gon: a small error of direction moves it far along the rays (SD " +
              Formatted("%.0f", found.sdEasting * kMmPerMetre) + " mm in easting, " +
              Formatted("%.0f", found.sdNorthing * kMmPerMetre) + " mm in northing)");
}

// Two faces from one setup are merged into one ray and still count as alone. The warning joins the
// checks of the current station but carries the line of the point's first sighting.
void TraverseSolver::CheckLoneRay(std::string_view pointName, DirectionRays& entry,
                                  const std::string& when)
{
    // A point measured with a distance too has its coordinates from that.
    if (entry.count != 1 || entry.warnedAlone || observed_.Find(pointName) != nullptr) return;
    // Set in the table's own entry, so a later call for the same point stays silent.
    entry.warnedAlone = true;
    Check(entry.firstLine, CheckKind::Intersection,
          "point '" + std::string(pointName) + "' observed by directions only, from station '" +
              std::string(entry.firstStation.View()) +
              "' alone: it has no coordinates (an intersection needs a second station)" + when);
}

// EndStation calls this while finishing, after the last station's records have added their rays.
void TraverseSolver::CheckLoneRays()
{
    rays_.ForEach([this](std::string_view name, DirectionRays& entry) {
        CheckLoneRay(name, entry, std::string());
    });
}

}  // namespace r326
