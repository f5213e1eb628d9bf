#pragma once
// The survey of a download, station by station, as the records arrive.
//
// Records come in download order; a station lasts as long as consecutive
// records carry the same station name, code and instrument height. When it
// ends, the station is solved:
// - Coordinates: given (--station, --stations) first, then a control point
//   of its name, then an earlier station of its name, then the coordinates
//   the most recent earlier station computed for a point of its name (a
//   traverse). None of these: a free station, fitted to the known points it
//   observes (two or more with distances, or three or more in all; see
//   FitFreeStation), which gives its orientation too; its height is the
//   mean of the known heights less the measured height differences (those
//   of points sighted without a distance over the fitted one). A
//   known point that misses beyond the backsight tolerance is a check on
//   its line (left out and the fit repeated while three or more remain).
//   A station not fitted either: its points stay without coordinates,
//   and its warning says why.
// - Orientation: given, or the weighted circular mean of its backsights:
//   each observation of a point of known coordinates gives
//   Oi = bearing(station -> point) - horizontal angle, weighted by 1 / s_i^2
//   with s_i^2 = s_direction^2 + 2 (s_centring / D_i)^2 (the direction's SD
//   and the centring of instrument and target over the distance), and the
//   orientation is O1 + sum(w_i GonDiffSigned(Oi, O1)) / sum(w_i). Of three
//   or more, a backsight beyond the orientation tolerance from their median
//   is left out of the mean (while those kept are a majority), and warned
//   of. Points of known coordinates are the control points, the given
//   stations and the earlier stations with coordinates. A traverse station is oriented on the station that observed
//   it; only without an observation of that station on every known point it
//   observes. A given orientation is used as given, the backsights checked
//   against it. A given station without orientation or backsight keeps
//   orientation 0 (its horizontal angles taken as bearings) with a warning;
//   any other station without backsight is not solved.
// - Misclosure: a traverse station's observation of a control point or given
//   station that does not orient it is compared with the known coordinates,
//   and a fixed station's backsight on the traverse station that reached it
//   gives the angular misclosure; each beyond its limit (TraverseLimits) is
//   a check on the closing point block.
// - Heights: a traverse station that backsights the station whose foresight
//   placed it takes the mean of the two height differences (which cancels
//   curvature and refraction); other stations carry the foresight's.
// Then every record of the station goes to the sink with its coordinates, in
// order, and after them the station's solution.
//
// Direction-only pointings (DirectionOnly: slope distance 0) carry no
// distance. One of a point of known coordinates orients or checks the
// station like any backsight (no distance check) and its record gets those
// coordinates. One of any other point from a solved station is a ray: the
// solver remembers the rays of the point (one per setup, both faces
// averaged; the first kMaxRays setups) and, from the second setup on,
// intersects them (Intersect). The record of the pointing that completes
// the intersection gets the intersected coordinates, and so does every
// later pointing of the point, each with the intersection of all rays so
// far; the records before it, already handed on, stay without coordinates:
// a point list takes its position from the last direction-only record.
// An intersection whose angle is under kPoorIntersectionGon, or rays that
// do not meet, is a check (once per point) on the completing pointing's
// line. A point observed so from one station only, and never with a
// distance, has no coordinates: a check on its pointing's line, at Finish,
// or when the memory forgets it first. Such pointings are never determinations of their point: they
// place no traverse station and close no traverse; a station set up on a
// point with directions only takes the intersection (source Intersection)
// once there is one with a height, and is not placed before. Rays are taken
// from the one-pass marks: the compass rule does not move them.
//
// The compass rule (TraverseRule::Compass): the stations of a traverse,
// each placed by the one before from a fixed station, are held until the
// traverse ends. When it closed on a fixed point within its limits, the
// angular misclosure w measured at the closing station (when it is set up
// next and sees the traverse's last station; none otherwise) is spread
// equally over the n angles: the k-th leg's bearing turns by -k w / n (the
// fixed station's leg is the first), each station's orientation by
// -(k - 1) w / n. The linear misclosure that is then left, and the height
// misclosure, go to the stations in proportion to the traverse length up
// to each. Every record of a held station is computed again from its
// corrected mark and orientation, so side shots move with their station.
// A traverse beyond a limit, or one that branches, is handed on as it is,
// with compassNote saying why.
//
// Memory: a station whose orientation comes from its backsights keeps its
// own records (315 bytes each, some 400 with their point names) until it
// ends (the room for 1,024 stays for the next station), and so does a station placed
// nowhere while there are known points (a free station maybe, which needs
// all its observations of them first); a station with a given orientation,
// or placed nowhere in a job without known points, passes each record on
// at once. Beyond
// that the solver remembers the coordinates of the last
// SurveySettings::rememberedPoints point names observed and of as many
// stations it placed itself (a given station or control point is found
// among the fixed points, FixedPoints, and takes no room there), and the
// rays of as many names observed by directions only (some 350 bytes
// each), so memory is flat in the number of points: a traverse station
// set up on a point observed longer ago than that is not found (its warning
// says so). The compass rule holds a traverse's records (and one solution
// per station) until the traverse ends; each traverse begun keeps its two
// end names for OpenTraverses.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/control_points.h"
#include "survey/face_reduction.h"
#include "survey/fixed_points.h"
#include "survey/intersection.h"
#include "survey/grid_scale.h"
#include "survey/free_station.h"
#include "survey/point_coordinates.h"
#include "survey/recent_points.h"
#include "survey/station_coordinates.h"
#include "survey/station_solution.h"

namespace r326 {

// Point names (and station names) whose coordinates the solver remembers by
// default: some 10 MB at most.
inline constexpr std::size_t kDefaultRememberedPoints = 65536;

// The tolerances of the survey's checks; each check warns beyond its own.
struct CheckTolerances {
    double orientationMgon = 5.0;  // a backsight's orientation residual, mgon
    double backsightMm = 10.0;     // a backsight's distance and height difference, mm
    double faceMgon = 10.0;        // c and i of a pointing read in both faces, mgon
    double repeatMm = 10.0;        // a point's determination from its earlier ones, mm
};

// The limits a traverse's misclosures are judged by; a misclosure beyond
// its limit warns.
struct TraverseLimits {
    // The angular limit, mgon; unknown (the default): three times the SD of
    // the sum of n angles, 3 sigma_direction sqrt(2 n), for the n angles the
    // traverse carried its orientation over.
    double angularMgon = kUnknown;
    // The linear limit as the N of 1:N of the traverse length, but never
    // below kLinearLimitFloor.
    double linearRatio = 10000.0;
};
// The linear limit of a short traverse, m: centring and pointing alone
// leave a few millimetres.
inline constexpr double kLinearLimitFloor = 0.005;
// Limits are this many SDs.
inline constexpr double kLimitSds = 3.0;

// The a-priori precisions the orientation is weighted by, and the angular
// limit drawn from.
struct SurveyPrecisions {
    double sdDirectionMgon = 1.0;  // SD of one horizontal direction, mgon (above 0)
    // SD of the centring of the instrument and of each target, per axis, mm
    // (0 or more): a direction over a horizontal distance D then has
    // sigma^2 = sigma_direction^2 + 2 (c / D)^2.
    double sdCenteringMm = 1.0;
    // SD of a horizontal distance, A mm + B ppm of its length (0 or more):
    // with the centring, sigma^2 = (A + B D)^2 + 2 c^2. Weighs a free
    // station's distances against its directions.
    double sdDistanceMm = 3.0;
    double sdDistancePpm = 2.0;
};

// What the survey does with a traverse's misclosures.
enum class TraverseRule {
    None,     // report them only
    Compass,  // distribute them by the compass rule (see TraverseSolver)
};

struct SurveySettings {
    bool curvature = false;   // add the earth-curvature term to point heights
    double refraction = 0.0;  // coefficient K: with `curvature`, heights get (1 - K) D^2/(2R)
    CheckTolerances tolerances;
    TraverseLimits limits;
    SurveyPrecisions precisions;
    TraverseRule rule = TraverseRule::None;
    bool localGrid = false;   // the first station, without coordinates, stands at 0,0,0,
                              // orientation 0 (a plan view of a survey without control)
    std::size_t rememberedPoints = kDefaultRememberedPoints;  // at least 1
    // Horizontal distances are reduced to the grid by the factor at their
    // station (empty: as measured); a station without one keeps its
    // distances as measured, with a warning.
    GridScale gridScale;
    // How a check's text names another download line than its own ("line
    // 122"); none: "line N". A job of several downloads names the download
    // too.
    std::function<std::string(std::uint64_t line)> lineName;
};

// A pointing read without a distance (slope distance 0): its direction
// (and zenith) only.
inline bool DirectionOnly(const ImpPolData& record) { return record.SlopeDist == 0.0; }

// Where the solver hands its results, in download order.
class SurveySink {
public:
    virtual ~SurveySink() = default;
    // A record with its point's coordinates (known false when its station
    // is not solved).
    virtual void Point(const ImpPolData& record, const PointCoordinates& point) = 0;
    // A station, once, after all its records.
    virtual void Station(const StationSolution& station) = 0;
};

class TraverseSolver {
public:
    // The solver indexes the tables' points and keeps no reference to the
    // tables. The sink must outlive the solver.
    TraverseSolver(const StationTable& stations, const ControlTable& control,
                   const SurveySettings& settings, SurveySink& sink);
    // The same with the tables indexed already (`fixed` not null).
    TraverseSolver(std::shared_ptr<const FixedPoints> fixed, const SurveySettings& settings,
                   SurveySink& sink);

    // The next record of the download, and the download line of its point
    // block (0 when not known: checks then name no line). May call the sink
    // (the end of the previous station, or this record when its station
    // needs no backsights); whatever the sink throws passes through.
    void Add(const ImpPolData& record, std::uint64_t line = 0);

    // Ends the last station, whose checks then also name the points seen
    // by directions from one station only. Call once after the last record;
    // further calls do nothing until the next Add.
    void Finish();

    // After Finish: a note for each traverse whose stations closed on no
    // known point ("traverse T2-T4 ends on no known point: unchecked"), in
    // the order the traverses began; a traverse from the origin of a local
    // grid is not one.
    std::vector<std::string> OpenTraverses() const;

    // Point names whose coordinates are remembered now, at most
    // SurveySettings::rememberedPoints.
    std::size_t RememberedPoints() const { return observed_.Size(); }

private:
    // A point earlier stations observed: the sum of its determinations.
    // Kept small: the solver remembers many of them.
    struct ObservedPoint {
        double sumEasting, sumNorthing, sumHeight;  // a pointing in both faces counts once
        double traverseLength;      // legs from the last known station to the point
        std::uint64_t firstLine;    // line of its first observation
        StoredName station;         // the station that observed it last (UTF-8)
        std::int32_t determinations;
        std::int32_t angles;        // angles that carried the traverse to it
        std::int32_t run;           // the traverse it lies on; kNoRun from a fixed station

        PointCoordinates Mean() const
        {
            const double count = determinations;
            return {true, sumEasting / count, sumNorthing / count, sumHeight / count};
        }
    };
    // A point's last determination from the current setup, to pair it with
    // the other face.
    struct LastObservation {
        double easting, northing, height;  // the determination
        double direction, zenith;          // its face-1 reading, gon
        double targetHeight;               // its target height, m
        bool faceTwo;                      // read in face 2
        bool paired;                       // and paired with the other face already
        bool rejected;                     // beyond the repeat tolerance: left out of the mean
    };
    // The bearing a traverse station carried to a fixed point it observed.
    struct CarriedBearing {
        std::string from;  // the traverse station
        double bearing;    // gon
    };
    // An earlier station with coordinates.
    struct EarlierStation {
        PointCoordinates mark;
        double traverseLength;
        std::int32_t angles;  // angles that carried its orientation
        std::int32_t run;     // its traverse; kNoRun for a fixed station
    };
    // A point observed by a station that was not solved.
    struct UnsolvedSighting {
        StoredName station;  // that station (UTF-8)
        std::uint64_t line;  // the observation's line
    };
    // A run of traverse stations, each placed by the one before.
    struct TraverseRun {
        std::string first, last;  // station names
        bool checked = false;     // a misclosure was measured on it
    };
    static constexpr std::int32_t kNoRun = -1;
    // A point of known coordinates, or none.
    struct KnownPoint {
        bool known = false;
        bool fixed = false;  // a control point or given station, not a traverse result
        bool earlierStation = false;
        double easting = 0.0, northing = 0.0, height = 0.0;
    };

    bool SameStation(const ImpPolData& record) const;
    void BeginStation(const ImpPolData& record);
    // Clears what the last station left for the one this record opens.
    void ResetStation(const ImpPolData& record);
    // Takes the station's coordinates from the first source that has it
    // (given, control, local origin, earlier station, observed point).
    void PlaceStation();
    void EndStation();
    KnownPoint Known(const std::string& name) const;
    // True when the record observes a point that orients this station (or
    // checks its given orientation).
    bool IsBacksight(const std::string& pointName, const KnownPoint& target) const;
    void AddBacksight(const ImpPolData& record, std::uint64_t line, const std::string& pointName,
                      const KnownPoint& target);
    void Orient();
    // Fits a station placed nowhere to the known points its held records
    // observe (see FitFreeStation); not fitted, freeStationReason_ says why
    // when it observes any. With a grid scale, fitted again on distances
    // reduced by the factor where the first fit placed it.
    void PlaceFreeStation();
    // Gathers the held records' known points and fits the station to them,
    // distances reduced by the station's grid scale factor where it has one.
    FreeStationFit FitHeldTargets(std::vector<FreeStationTarget>& targets,
                                  std::vector<Backsight>& sights) const;
    // The known points the held records observe, each once with the mean of
    // its pointings, in the order first observed; `sights` the same as
    // backsights, their residuals still to come.
    void GatherFreeStationTargets(std::vector<FreeStationTarget>& targets,
                                  std::vector<Backsight>& sights) const;
    // The fit's known points as the station's backsights (`sights`, taken),
    // and a check for each that misses beyond the backsight tolerance.
    void ReportFreeStationFit(const std::vector<FreeStationTarget>& targets,
                              const FreeStationFit& fit, std::vector<Backsight>& sights);
    double MedianOrientation() const;
    void LeaveOutOutliers(double median);
    void WeightedMean();
    void CheckBacksights(std::size_t orienting);
    void CheckAngularLimit(std::uint64_t line);
    // A check for each misclosure of the station beyond its limit.
    void CheckLinearMisclosures();
    void ApplyReciprocalHeight();
    void JoinRun(std::int32_t observedRun);
    void Emit(const ImpPolData& record, std::uint64_t line, const PointCoordinates& point);
    void FlushDeferred(double angularMisclosure, int angles);
    void BeginDeferral();
    // Why the held traverse is not adjusted; empty when it is.
    std::string CompassRefusal(double angularMisclosure) const;
    // Corrects the held stations and their coordinates; false (each with its
    // compassNote) when the rule does not apply.
    bool CompassCorrections(double angularMisclosure, int angles);
    void CheckFaces(std::uint64_t line, const std::string& pointName,
                    const FaceDifference& difference);
    void MeasureAngularMisclosure();
    // Locates and determines the record's point and hands the record on;
    // `pointName` is its point name and `target` what Known says of it.
    void Pass(const ImpPolData& record, std::uint64_t line, const std::string& pointName,
              const KnownPoint& target);
    void Determine(const std::string& pointName, const Sighting& sighting,
                   const PointCoordinates& point, double length, std::uint64_t line);
    // The other face of the pointing `last`: the mean of the two faces
    // into `entry`, their difference checked.
    void PairFaces(ObservedPoint& entry, const LastObservation& last, const std::string& pointName,
                   const Sighting& sighting, const PointCoordinates& point, std::uint64_t line);
    // A further determination of `entry`: into its mean unless it lies
    // beyond the repeat tolerance from it (then checked and left out, and
    // true returned).
    bool AddRepetition(ObservedPoint& entry, const std::string& pointName,
                       const PointCoordinates& point, std::uint64_t line);
    void AddMisclosure(const ImpPolData& record, std::uint64_t line, const std::string& pointName,
                       const KnownPoint& target, const Sighting& sighting,
                       const PointCoordinates& point, double length, double bearing);
    void Check(std::uint64_t line, CheckKind kind, std::string text);
    // "line 122", or as settings_.lineName names it.
    std::string LineName(std::uint64_t line) const;
    double CurvatureFactor() const;
    // The record's sighting with its distance on the grid of its station.
    Sighting GridSighting(const ImpPolData& record, const StationSolution& station) const;
    // The current station's grid scale factor at its mark, once it has one
    // and the run reduces to the grid; a warning where there is none there
    // (its distances are then taken as measured).
    void TakeGridFactor();
    void ReportNoCoordinates();

    // Direction-only pointings (see above): the rays of one point.
    static constexpr int kMaxRays = 4;
    struct DirectionRays {
        IntersectionRay rays[kMaxRays];
        std::uint64_t setups[kMaxRays];
        std::int32_t pointings[kMaxRays];  // averaged into each ray (both faces)
        std::int32_t count;
        std::uint64_t firstLine;   // the first pointing's line
        StoredName firstStation;   // its station (UTF-8)
        PointCoordinates located;  // the intersection; known false before one
        bool warned;               // a check on its intersection was made
        bool warnedAlone;          // a check on its one station was made
    };
    // The coordinates of a direction-only pointing from a solved station.
    PointCoordinates SightDirection(const std::string& pointName, const Sighting& sighting,
                                    std::uint64_t line);
    // The sighting's ray into `entry`: another pointing from the same setup
    // (the other face) averaged into that setup's ray; beyond kMaxRays
    // setups, left out.
    void AddRay(DirectionRays& entry, const Sighting& sighting) const;
    // Intersects `entry`'s rays (two or more) into entry.located; one check
    // for rays that do not meet or cross flatter than kPoorIntersectionGon.
    void IntersectRays(const std::string& pointName, DirectionRays& entry, std::uint64_t line);
    // The check on a point observed by directions from one station only.
    void CheckLoneRay(std::string_view pointName, DirectionRays& entry, const std::string& when);
    void CheckLoneRays();

    SurveySettings settings_;
    SurveySink& sink_;

    bool inStation_ = false;
    bool finishing_ = false;  // the station ending is the download's last (Finish)
    bool firstStation_ = true;
    ImpPolData opening_{};  // the station's first record, which names it
    StationSolution current_;
    StationCoordinates station_;  // position and orientation as LocatePoint takes them
    double stationLength_ = 0.0;  // traverse length at the station
    std::int32_t stationAngles_ = 0;  // angles that carried the station's orientation
    std::int32_t run_ = kNoRun;      // the station's traverse
    std::int32_t observedDeterminations_ = 0;  // of the point it is set up on
    double medianOrientation_ = kUnknown;  // of the orienting backsights, gon
    std::string observedFrom_;    // a traverse station: the station that observed it
    std::string freeStationReason_;  // why a station placed nowhere is not a free one
    // The station's last foresight to a fixed point, to pair it with its
    // other face (same point, same target height).
    FaceOneReading foresightReading_{};
    double foresightTargetHeight_ = 0.0;
    bool passThrough_ = false;    // records go on at once
    bool hasFromBacksight_ = false;
    // A held record with its point's name and what is known of its point,
    // looked up once as the station ends, for the backsights and again to
    // pass the record on.
    struct HeldRecord {
        ImpPolData record;
        std::uint64_t line;
        std::string name;
        KnownPoint target;
    };
    std::vector<HeldRecord> held_;
    std::uint64_t setup_ = 0;  // counts the stations begun

    // By fixed point: the last traverse station's carried bearing to it;
    // as many entries as fixed points observed by traverse stations.
    std::map<std::string, CarriedBearing> carried_;

    RecentPoints<ObservedPoint> observed_;
    // The points the current setup determined, emptied as each station
    // begins: a name is here exactly while observed_ holds it from this
    // setup (both take the same names since, with the same capacity), and
    // only a station's own points take room.
    RecentPoints<LastObservation> lastSeen_;
    RecentPoints<EarlierStation> earlier_;
    RecentPoints<UnsolvedSighting> unsolved_;
    RecentPoints<DirectionRays> rays_;
    // The given stations and the control points by name, a given station
    // before a control point of its name (shared with the job's point
    // list). A name longer than a record's, which no record asks for, is
    // left out.
    std::shared_ptr<const FixedPoints> fixed_;
    // One entry per traverse: few beside the points.
    std::vector<TraverseRun> runs_;

    // The compass rule: the stations of the traverse held until it ends.
    struct DeferredRecord {
        ImpPolData record;
        std::uint64_t line;
        PointCoordinates point;  // the one-pass coordinates
    };
    struct DeferredStation {
        StationSolution solution;
        StationCoordinates coordinates;
        std::string observedFrom;  // the station whose foresight placed it
        std::vector<DeferredRecord> records;
    };
    bool deferring_ = false;  // the current station is held
    std::vector<DeferredStation> deferred_;
    std::int32_t deferredRun_ = kNoRun;
    std::string deferredOrigin_;     // the fixed station the traverse left
    KnownPoint originMark_;          // its coordinates
    bool deferredClosed_ = false;    // a foresight reached a fixed point
    Misclosure closing_{};           // the first such misclosure
    KnownPoint closingPoint_;        // that fixed point
};

}  // namespace r326
