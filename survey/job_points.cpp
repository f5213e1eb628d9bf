#include "survey/job_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "geometry/angle_constants.h"
#include "text/error_kind.h"
#include "text/text_encoding.h"

namespace r326 {

namespace {

PointCoordinates Midpoint(const PointCoordinates& a, const PointCoordinates& b)
{
    return {true, (a.easting + b.easting) / 2.0, (a.northing + b.northing) / 2.0,
            (a.height + b.height) / 2.0};
}

// The words that begin a failure of the point list's temporary file.
constexpr const char* kWhat = "cannot sort the job's point list";
// The failure of a visit after VisitFirst.
constexpr const char* kVisitedAfterLastUse = "the job's point list was visited after its last use";

enum class EventKind : std::uint8_t {
    Entry,        // a name appears (a station, an observation without coordinates), with its code
    Observation,  // an observation with coordinates
    Mark,         // a station's mark
};
// The bits of an observation's flags.
constexpr std::uint8_t kFaceTwo = 1;
constexpr std::uint8_t kDirectionOnly = 2;
// The bit of a settled point's flags.
constexpr std::uint8_t kCodesDisagree = 1;

// What precedes a name's bytes in a record: its length.
using NameLength = std::uint32_t;

template <class T>
void Put(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T Take(const char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// An event as the sort by name holds it: the name's length and bytes
// first (the key), then its arrival, kind, flags, setup and coordinates,
// then the code to the record's end.
struct Event {
    std::string_view name;
    std::uint64_t arrival = 0;
    EventKind kind = EventKind::Entry;
    std::uint8_t flags = 0;
    std::uint64_t setup = 0;
    PointCoordinates point;  // known for an observation or a mark
    std::string_view code;
};

void Encode(std::string& out, const Event& e)
{
    out.clear();
    Put(out, static_cast<NameLength>(e.name.size()));
    out.append(e.name);
    Put(out, e.arrival);
    Put(out, e.kind);
    Put(out, e.flags);
    Put(out, e.setup);
    Put(out, e.point.easting);
    Put(out, e.point.northing);
    Put(out, e.point.height);
    out.append(e.code);
}

Event DecodeEvent(std::string_view record)
{
    const char* at = record.data();
    Event e;
    const auto length = Take<NameLength>(at);
    e.name = std::string_view(at, length);
    at += length;
    e.arrival = Take<std::uint64_t>(at);
    e.kind = Take<EventKind>(at);
    e.flags = Take<std::uint8_t>(at);
    e.setup = Take<std::uint64_t>(at);
    e.point.known = e.kind != EventKind::Entry;
    e.point.easting = Take<double>(at);
    e.point.northing = Take<double>(at);
    e.point.height = Take<double>(at);
    e.code = std::string_view(at, static_cast<std::size_t>(record.data() + record.size() - at));
    return e;
}

std::string_view NameOf(std::string_view record)
{
    const char* at = record.data();
    const auto length = Take<NameLength>(at);
    return std::string_view(at, length);
}

bool NameBefore(std::string_view a, std::string_view b) { return NameOf(a) < NameOf(b); }

// A settled point as the sort by first appearance holds it: the arrival
// of its first event (the key), flags, source, counts, spread and
// coordinates, the name's length and bytes, then the code to the end.
void EncodeSettled(std::string& out, std::uint64_t first, const JobPoint& p)
{
    out.clear();
    Put(out, first);
    Put(out, static_cast<std::uint8_t>(p.codesDisagree ? kCodesDisagree : 0));
    Put(out, p.source);
    Put(out, static_cast<std::int32_t>(p.determinations));
    Put(out, static_cast<std::int32_t>(p.rejected));
    Put(out, p.spreadMm);
    Put(out, p.point.easting);
    Put(out, p.point.northing);
    Put(out, p.point.height);
    Put(out, static_cast<NameLength>(p.name.size()));
    out.append(p.name);
    out.append(p.code);
}

void DecodeSettled(std::string_view record, JobPoint& p)
{
    const char* at = record.data();
    Take<std::uint64_t>(at);
    p.codesDisagree = (Take<std::uint8_t>(at) & kCodesDisagree) != 0;
    p.source = Take<PointSource>(at);
    p.determinations = Take<std::int32_t>(at);
    p.rejected = Take<std::int32_t>(at);
    p.spreadMm = Take<double>(at);
    p.point.known = p.source != PointSource::None;
    p.point.easting = Take<double>(at);
    p.point.northing = Take<double>(at);
    p.point.height = Take<double>(at);
    const auto length = Take<NameLength>(at);
    p.name.assign(at, length);
    at += length;
    p.code.assign(at, static_cast<std::size_t>(record.data() + record.size() - at));
    p.precise = false;
    p.precision = JobPointPrecision();
}

bool FirstBefore(std::string_view a, std::string_view b)
{
    const char* x = a.data();
    const char* y = b.data();
    return Take<std::uint64_t>(x) < Take<std::uint64_t>(y);
}

}  // namespace

// One name's events in order of arrival, judged as they come: the entry,
// its determinations (faces paired, repeats beyond the tolerance left
// out), its last intersection and its station's mark.
class JobPoints::NameRules {
public:
    explicit NameRules(double repeatToleranceMm) : repeatToleranceMm_(repeatToleranceMm) {}

    // Starts the next name.
    void Begin(std::string_view name)
    {
        *this = NameRules(repeatToleranceMm_);
        point_.name.assign(name);
    }
    void Apply(const Event& e);
    // Settles the name's point, without the given tables and the
    // adjustment; false when only marks came.
    bool Settle();
    // The settled point as a record of a sort (EncodeSettled).
    void Encode(std::string& record) const { EncodeSettled(record, first_, point_); }
    // The arrival of the name's first event, and whether its codes
    // disagree; after Settle.
    std::uint64_t First() const { return first_; }
    bool CodesDisagree() const { return point_.codesDisagree; }

private:
    void Observe(const Event& e);
    // Judges and sums the open determination.
    void Close();

    double repeatToleranceMm_;
    bool made_ = false;  // the entry is made: a mark before it is ignored
    std::uint64_t first_ = 0;
    JobPoint point_;
    // What is summed of the determinations.
    double easting_ = 0.0, northing_ = 0.0, height_ = 0.0;
    double minEasting_ = 0.0, minNorthing_ = 0.0, minHeight_ = 0.0;
    double maxEasting_ = 0.0, maxNorthing_ = 0.0, maxHeight_ = 0.0;
    // The determination still open: it may be paired with its other face.
    PointCoordinates open_;
    std::uint64_t openSetup_ = 0;
    bool openFaceTwo_ = false;
    bool openPaired_ = false;
    PointCoordinates intersected_;  // the last direction-only observation's
    PointCoordinates mark_;         // the station's mark
};

void JobPoints::NameRules::Apply(const Event& e)
{
    if (!made_) {
        if (e.kind == EventKind::Mark) return;
        made_ = true;
        first_ = e.arrival;
        point_.code.assign(e.code);
    }
    if (e.kind == EventKind::Mark) mark_ = e.point;
    if (e.kind == EventKind::Observation) Observe(e);
}

void JobPoints::NameRules::Observe(const Event& e)
{
    const bool faceTwo = (e.flags & kFaceTwo) != 0;
    if ((e.flags & kDirectionOnly) != 0) {
        const bool firstIntersected = !intersected_.known;
        intersected_ = e.point;
        if (firstIntersected && point_.determinations == 0 && point_.rejected == 0 && !open_.known)
            point_.code.assign(e.code);
        return;
    }
    if (open_.known && !openPaired_ && openSetup_ == e.setup && openFaceTwo_ != faceTwo) {
        // The other face of the same pointing: one determination.
        open_ = Midpoint(open_, e.point);
        openPaired_ = true;
        return;
    }
    const bool first = point_.determinations == 0 && point_.rejected == 0 && !open_.known;
    Close();
    if (first) point_.code.assign(e.code);
    else if (e.code != point_.code) point_.codesDisagree = true;
    open_ = e.point;
    openSetup_ = e.setup;
    openFaceTwo_ = faceTwo;
    openPaired_ = false;
}

void JobPoints::NameRules::Close()
{
    if (!open_.known) return;
    const PointCoordinates p = open_;
    open_ = PointCoordinates();
    JobPoint& point = point_;
    if (point.determinations > 0) {
        const double count = point.determinations;
        const double offsetMm =
            std::hypot(p.easting - easting_ / count, p.northing - northing_ / count) * kMmPerMetre;
        const double riseMm = std::fabs(p.height - height_ / count) * kMmPerMetre;
        if (offsetMm > repeatToleranceMm_ || riseMm > repeatToleranceMm_) {
            ++point.rejected;
            return;
        }
        minEasting_ = std::min(minEasting_, p.easting);
        minNorthing_ = std::min(minNorthing_, p.northing);
        minHeight_ = std::min(minHeight_, p.height);
        maxEasting_ = std::max(maxEasting_, p.easting);
        maxNorthing_ = std::max(maxNorthing_, p.northing);
        maxHeight_ = std::max(maxHeight_, p.height);
    } else {
        minEasting_ = maxEasting_ = p.easting;
        minNorthing_ = maxNorthing_ = p.northing;
        minHeight_ = maxHeight_ = p.height;
    }
    easting_ += p.easting;
    northing_ += p.northing;
    height_ += p.height;
    ++point.determinations;
}

bool JobPoints::NameRules::Settle()
{
    if (!made_) return false;
    Close();
    JobPoint& point = point_;
    point.spreadMm = std::numeric_limits<double>::quiet_NaN();
    if (point.determinations > 0) {
        point.spreadMm =
            std::max(std::hypot(maxEasting_ - minEasting_, maxNorthing_ - minNorthing_),
                     maxHeight_ - minHeight_) *
            kMmPerMetre;
        const double count = point.determinations;
        point.point = {true, easting_ / count, northing_ / count, height_ / count};
        point.source = PointSource::Mean;
    } else if (intersected_.known) {
        point.point = intersected_;
        point.source = PointSource::Intersection;
    } else if (mark_.known) {
        point.point = mark_;
        point.source = PointSource::Station;
    }
    return true;
}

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

JobPoints::JobPoints(const StationTable& stations, const ControlTable& control,
                     double repeatToleranceMm, std::size_t runBytes)
    : JobPoints(std::make_shared<const FixedPoints>(stations, control), repeatToleranceMm, runBytes)
{
}

JobPoints::JobPoints(std::shared_ptr<const FixedPoints> fixed, double repeatToleranceMm,
                     std::size_t runBytes)
    : fixed_(std::move(fixed)),
      repeatToleranceMm_(repeatToleranceMm),
      events_(NameBefore, kWhat, runBytes),
      settled_(FirstBefore, kWhat, runBytes)
{
}

void JobPoints::AddStation(std::string_view name, std::string_view code)
{
    // A name's later events never make its entry: the repeats of the last
    // station's name (one for every record of its setup) are left out.
    if (arrivals_ > 0 && name == lastStation_) return;
    lastStation_.assign(name);
    Event e;
    e.name = name;
    e.arrival = arrivals_++;
    e.code = code;
    Encode(event_, e);
    events_.Add(event_);
}

void JobPoints::AddObservation(const PointObservation& observation)
{
    Event e;
    e.name = observation.name;
    e.arrival = arrivals_++;
    e.code = observation.code;
    if (HasFiniteCoordinates(observation.point)) {
        e.kind = EventKind::Observation;
        e.flags = static_cast<std::uint8_t>((observation.faceTwo ? kFaceTwo : 0) |
                                            (observation.directionOnly ? kDirectionOnly : 0));
        e.setup = observation.setup;
        e.point = observation.point;
    }
    Encode(event_, e);
    events_.Add(event_);
}

void JobPoints::SetStationMark(std::string_view name, const PointCoordinates& mark)
{
    if (!HasFiniteCoordinates(mark)) return;
    Event e;
    e.name = name;
    e.arrival = arrivals_++;
    e.kind = EventKind::Mark;
    e.point = mark;
    Encode(event_, e);
    events_.Add(event_);
}

void JobPoints::SetAdjusted(std::string_view name, const PointCoordinates& point,
                            const JobPointPrecision* precision)
{
    if (!HasFiniteCoordinates(point)) return;
    Adjusted& adjusted = adjusted_[std::string(name)];
    adjusted.point = point;
    adjusted.precise = precision != nullptr;
    if (precision != nullptr) adjusted.precision = *precision;
}

void JobPoints::Judge(const SettledSink& take)
{
    NameRules rules(repeatToleranceMm_);
    std::string name;  // of the events being judged
    bool any = false;
    const auto settle = [&] {
        if (rules.Settle()) take(rules);
    };
    events_.Merge([&](std::string_view bytes) {
        const Event e = DecodeEvent(bytes);
        if (!any || e.name != name) {
            if (any) settle();
            any = true;
            name.assign(e.name);
            rules.Begin(name);
        }
        rules.Apply(e);
    });
    if (any) settle();
    events_.Clear();
}

void JobPoints::Settle()
{
    if (isSettled_) return;
    isSettled_ = true;
    std::string record;
    Judge([this, &record](const NameRules& rules) {
        rules.Encode(record);
        settled_.Add(record);
    });
}

void JobPoints::Place(JobPoint& point) const
{
    const std::string utf8 = Latin1AsUtf8(point.name);
    const auto adjusted = adjusted_.find(point.name);
    const bool isAdjusted = adjusted != adjusted_.end();
    if (isAdjusted) {
        point.precise = adjusted->second.precise;
        point.precision = adjusted->second.precision;
    }
    if (const std::optional<FixedPoint> fixed = fixed_->Find(utf8)) {
        point.point = {true, fixed->coordinates.easting, fixed->coordinates.northing,
                       fixed->coordinates.height};
        point.source = PointSource::Fixed;
    } else if (isAdjusted) {
        point.point = adjusted->second.point;
        point.source = PointSource::Adjusted;
    }
}

void JobPoints::Decode(std::string_view record, JobPoint& point) const
{
    DecodeSettled(record, point);
    Place(point);
}

void JobPoints::Visit(const JobPointSink& take)
{
    if (visitedFirst_) throw Failure{ErrorKind::Internal, kVisitedAfterLastUse};
    Settle();
    JobPoint point;
    settled_.Merge([&](std::string_view record) {
        Decode(record, point);
        take(point);
    });
}

namespace {

// A settled point among the first of a job, by the arrival of its first
// event.
struct FirstPoint {
    std::uint64_t first = 0;
    bool codesDisagree = false;
    std::string record;
};
// The heap of the first points keeps the latest on top.
bool ArrivedBefore(const FirstPoint& a, const FirstPoint& b) { return a.first < b.first; }

}  // namespace

std::size_t JobPoints::VisitFirst(std::size_t count, const JobPointSink& take)
{
    if (visitedFirst_) throw Failure{ErrorKind::Internal, kVisitedAfterLastUse};
    visitedFirst_ = true;
    std::size_t all = 0;
    JobPoint point;
    if (isSettled_) {
        // Visit has sorted them all already.
        settled_.Merge([&](std::string_view record) {
            Decode(record, point);
            if (all++ < count || point.codesDisagree) take(point);
        });
        return all;
    }
    // The first `count` so far in a heap, the latest on top; a later point
    // whose codes disagree joins settled_, which sorts them after these.
    // Only these are encoded.
    std::vector<FirstPoint> first;
    std::string later;  // a later point's record
    Judge([&](const NameRules& rules) {
        ++all;
        const std::uint64_t arrival = rules.First();
        const bool codesDisagree = rules.CodesDisagree();
        if (first.size() == count && (count == 0 || arrival > first.front().first)) {
            if (codesDisagree) {
                rules.Encode(later);
                settled_.Add(later);
            }
            return;
        }
        if (first.size() == count) {
            std::pop_heap(first.begin(), first.end(), ArrivedBefore);
            FirstPoint& latest = first.back();
            if (latest.codesDisagree) settled_.Add(latest.record);
            first.pop_back();
        }
        first.push_back(FirstPoint{arrival, codesDisagree, std::string()});
        rules.Encode(first.back().record);
        std::push_heap(first.begin(), first.end(), ArrivedBefore);
    });
    std::sort_heap(first.begin(), first.end(), ArrivedBefore);
    for (const FirstPoint& kept : first) {
        Decode(kept.record, point);
        take(point);
    }
    std::vector<FirstPoint>().swap(first);
    settled_.Merge([&](std::string_view record) {
        Decode(record, point);
        take(point);
    });
    settled_.Clear();
    return all;
}

}  // namespace r326
