#pragma once
// Test support for the survey library: records built field by field and a
// sink that keeps everything the solver hands it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/station_coordinates.h"
#include "survey/traverse_solver.h"

namespace r326 {

// One observation as a record: station and point names, horizontal angle
// and distance, vertical component, instrument and target heights.
struct Shot {
    const char* station;
    const char* point;
    double horizAngle;
    double horizDist;
    double vertDist = 0.0;
    double instHeight = 0.0;
    double targetHeight = 0.0;
};

inline ImpPolData Record(const Shot& shot)
{
    ImpPolData record{};
    std::snprintf(record.StaName, sizeof record.StaName, "%s", shot.station);
    std::snprintf(record.PtName, sizeof record.PtName, "%s", shot.point);
    record.HorizAngle = shot.horizAngle;
    record.HorizDist = shot.horizDist;
    record.SlopeDist = shot.horizDist;
    record.VertDist = shot.vertDist;
    record.InstHeight = shot.instHeight;
    record.TargetHeight = shot.targetHeight;
    return record;
}

// Keeps every point and station the solver hands over, and the order of
// the calls ("P name" for a point, "S name" for a station).
class KeepingSink final : public SurveySink {
public:
    void Point(const ImpPolData& record, const PointCoordinates& point) override
    {
        calls.push_back("P " + PointName(record));
        names.push_back(PointName(record));
        points.push_back(point);
    }
    void Station(const StationSolution& station) override
    {
        calls.push_back("S " + station.name);
        stations.push_back(station);
    }

    // The station of that name solved last.
    const StationSolution& At(const std::string& name) const
    {
        for (auto s = stations.rbegin(); s != stations.rend(); ++s)
            if (s->name == name) return *s;
        static const StationSolution none;
        ADD_FAILURE() << "no station " << name;
        return none;
    }
    // The coordinates computed for the point of that name last.
    PointCoordinates PointAt(const std::string& name) const
    {
        for (std::size_t i = names.size(); i-- > 0;)
            if (names[i] == name) return points[i];
        ADD_FAILURE() << "no point " << name;
        return {};
    }

    std::vector<std::string> calls;
    std::vector<std::string> names;
    std::vector<PointCoordinates> points;
    std::vector<StationSolution> stations;
};

// Solves the shots and gives what the sink kept.
inline KeepingSink Solve(const std::vector<Shot>& shots, const StationTable& stations,
                         const ControlTable& control, SurveySettings settings = {})
{
    KeepingSink sink;
    TraverseSolver solver(stations, control, settings, sink);
    for (const Shot& shot : shots) solver.Add(Record(shot));
    solver.Finish();
    return sink;
}

}  // namespace r326
