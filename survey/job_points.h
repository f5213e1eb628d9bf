#pragma once
// The points of a job: one entry per point name (stations included), in
// the order the names first appear in the download, with the coordinates a
// point list shows for each.
//
// A point's coordinates are, in this order:
// - Fixed: its given station coordinates (--station, --stations) or its
//   control coordinates, exactly; observations never move a fixed point.
// - Adjusted: with --adjust, the adjustment's coordinates (SetAdjusted).
// - Mean: the mean of its accepted determinations. A determination is one
//   pointing: two records of the same setup read in opposite faces, one
//   after the other, are one determination (the mean of the two). A
//   determination more than the repeat tolerance (in position or in height)
//   from the mean of the accepted ones before it is not accepted: it is left
//   out of the mean and counted apart.
// - Intersection: a point observed by directions only takes the
//   coordinates of its last direction-only observation that has them (the
//   survey gives each the intersection of the rays so far); these are not
//   determinations.
// - Station: a station without a determination of its name and without
//   fixed coordinates takes the mark the survey gave it (a local grid's
//   origin).
// Without any of these the point has no coordinates.
//
// Memory: flat in the number of points. Each name's appearance, each
// observation (with its setup, face, code and coordinates) and each
// station's mark is written as it comes to a temporary file (ExternalSort,
// some 60 bytes each; a job that stays below its buffer never touches the
// file); Visit sorts them by name and order of arrival in bounded memory,
// judges each name's determinations in that order, and sorts the points
// back into their order of first appearance the same way. Kept in memory:
// with --adjust, each adjusted name's coordinates and precision (some 150
// bytes a name, as the adjustment holds its points).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "survey/control_points.h"
#include "survey/fixed_points.h"
#include "survey/point_coordinates.h"
#include "survey/station_coordinates.h"
#include "text/external_sort.h"

namespace r326 {

// Where a point's coordinates come from.
enum class PointSource { None, Fixed, Adjusted, Mean, Station, Intersection };

// "fixed", "adjusted", "mean", "station", "intersection", or "" for None.
const char* PointSourceName(PointSource source);

// The precision of an adjusted point: 1-sigma SDs and standard error
// ellipse, as the adjustment gives them.
struct JobPointPrecision {
    double sdEasting = 0.0;   // m
    double sdNorthing = 0.0;  // m
    double sdHeight = 0.0;    // m; not finite when its height is not determined
    double semiMajor = 0.0;   // m
    double semiMinor = 0.0;   // m
    double bearing = 0.0;     // gon, of the semi-major axis, 0 to below 200
};

// One point of the job as the point lists show it.
struct JobPoint {
    std::string name;  // record bytes
    // The first determination's code (record bytes); a point only
    // intersected takes that of its first intersected observation, a point
    // never located the code of its station.
    std::string code;
    bool codesDisagree = false;  // a later determination carries another code
    PointCoordinates point;      // known false when the point has none
    PointSource source = PointSource::None;
    int determinations = 0;  // accepted determinations
    int rejected = 0;        // determinations beyond the repeat tolerance, left out
    // The spread of the accepted determinations, mm: the larger of the
    // horizontal diagonal of the box that holds them and their height
    // range; 0 for one determination, not finite for none.
    double spreadMm = 0.0;
    bool precise = false;  // `precision` holds the adjustment's (with --adjust)
    JobPointPrecision precision;
};

// One observation of a point as the survey placed it.
struct PointObservation {
    std::string_view name;  // the record's PtName bytes
    std::string_view code;  // the code in effect (record bytes)
    PointCoordinates point; // known false when its station is not solved
    std::size_t setup = 0;  // the station setup that observed it, counted from 0
    bool faceTwo = false;   // read in face 2
    bool directionOnly = false;  // read without a distance: `point` is an intersection
};

// Takes one point of the job, handed over in order of first appearance.
using JobPointSink = std::function<void(const JobPoint&)>;

class JobPoints {
public:
    // Fixed points: `fixed` (not null; the given stations first, then the
    // control points), read at Visit. `repeatToleranceMm` judges each
    // determination against the mean of the accepted ones before it.
    // `runBytes`: the memory each sort gathers in before it writes a run
    // (ExternalSort).
    JobPoints(std::shared_ptr<const FixedPoints> fixed, double repeatToleranceMm,
              std::size_t runBytes = kSortRunBytes);
    // The same with `stations` and `control` indexed here.
    JobPoints(const StationTable& stations, const ControlTable& control, double repeatToleranceMm,
              std::size_t runBytes = kSortRunBytes);

    // The name of a station (StaName bytes) appears: its entry is made when
    // it is new.
    void AddStation(std::string_view name, std::string_view code);
    // An observation of a point. One without coordinates makes the entry
    // and nothing else.
    void AddObservation(const PointObservation& observation);
    // A station's mark as the survey gave it; used for a station neither
    // fixed nor determined. A name without an entry so far is ignored.
    void SetStationMark(std::string_view name, const PointCoordinates& mark);
    // The adjustment's coordinates of `name`; a fixed point keeps its own.
    // May come after Visit.
    void SetAdjusted(std::string_view name, const PointCoordinates& point,
                     const JobPointPrecision* precision);

    // Hands every point to `take`, in order of first appearance, with its
    // coordinates; the determinations still open are closed first. No Add
    // may follow; Visit may be called again (after SetAdjusted too). A
    // temporary file that cannot be written or read back is a Failure
    // (ErrorKind::Io).
    void Visit(const JobPointSink& take);
    // Hands `take` the first `count` points in order of first appearance,
    // then those of the later points that were determined under differing
    // codes, in the same order; returns the number of all points. Only
    // these are sorted back into their order (the first `count` in memory,
    // some 100 bytes each); the rest are counted as they are judged. The
    // list's last use: neither Visit nor VisitFirst may follow (a Failure,
    // ErrorKind::Internal). Failures as Visit.
    std::size_t VisitFirst(std::size_t count, const JobPointSink& take);

private:
    // What the adjustment gave a name: the last coordinates that were
    // finite, and the last precision given.
    struct Adjusted {
        PointCoordinates point;
        bool precise = false;
        JobPointPrecision precision;
    };
    class NameRules;

    // Takes each name's rules once they have settled its point (the
    // arrival of its first event, whether its codes disagree, and its
    // record for a sort, NameRules::Encode).
    using SettledSink = std::function<void(const NameRules& rules)>;
    // Sorts the events by name and judges each name's, handing each point
    // settled to `take` in no particular order; once.
    void Judge(const SettledSink& take);
    // Judges the events (Judge) into settled_, by first appearance; once.
    void Settle();
    // The point of settled record `record`, placed (Place), into `point`.
    void Decode(std::string_view record, JobPoint& point) const;
    // `point` settled without the given tables and the adjustment: with
    // them, in order of precedence.
    void Place(JobPoint& point) const;

    std::shared_ptr<const FixedPoints> fixed_;
    double repeatToleranceMm_;
    ExternalSort events_;   // by name, then arrival
    ExternalSort settled_;  // by first appearance
    bool isSettled_ = false;
    bool visitedFirst_ = false;  // VisitFirst has judged the events: nothing may follow
    std::uint64_t arrivals_ = 0;  // events so far
    std::string lastStation_;     // the name of the last AddStation: its repeats change nothing
    std::string event_;           // the event being encoded
    std::unordered_map<std::string, Adjusted> adjusted_;  // by name (record bytes)
};

}  // namespace r326
