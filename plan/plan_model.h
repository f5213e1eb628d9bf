#pragma once
// What the plan view and the report show: the stations and points of one
// download with their coordinates, the stations' orientation and backsights,
// and the download's diagnostics. Plain values, built by PlanWriter from the
// records as they arrive and from what the host adds through it; the
// writers read it only.
//
// Texts: names and codes are record bytes (each byte a Latin-1 character);
// every other text (title, source, diagnostics) is UTF-8, and a byte that is
// not valid UTF-8 there is shown as its Latin-1 character.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "survey/adjustment_input.h"
#include "survey/adjustment_result.h"
#include "survey/code_list.h"
#include "survey/point_coordinates.h"
#include "survey/similarity_fit.h"

namespace r326 {

// A number the survey may or may not have found.
struct KnownValue {
    bool known = false;
    double value = 0.0;
};

// What the survey found of a station, as the report lists it; unknown
// values stay blank there.
struct PlanStationSurvey {
    KnownValue orientation;        // gon, added to the horizontal angles
    KnownValue orientationSd;      // gon, sample deviation of the backsights' orientations
    int backsightCount = 0;        // backsights observed from the station
    KnownValue maxResidualMm;      // largest backsight residual as a transverse offset, mm
    std::string source;            // where its coordinates came from: given, control, traverse, ...
};

// A station in download order. Only `name` is needed.
struct PlanStation {
    std::string name;              // record bytes
    std::string code;              // record bytes
    PointCoordinates mark;         // its ground mark; known false when not located
    PlanStationSurvey survey;
    std::vector<std::string> backsights;  // names of the backsight targets (record bytes)
};

// The observation of a point as its record holds it.
struct PlanObservation {
    double instHeight = 0.0;    // InstHeight
    double targetHeight = 0.0;  // TargetHeight
    double slopeDist = 0.0;     // SlopeDist
    double zenithAngle = 0.0;   // ZenithAngle, gon
    double horizDist = 0.0;     // HorizDist
    double horizAngle = 0.0;    // HorizAngle, gon
    double vertDist = 0.0;      // VertDist
};

// One observed point, one per record, in download order.
struct PlanPoint {
    std::string station;          // StaName, record bytes
    std::string name;             // PtName, record bytes
    std::string code;             // the code in effect for the point, record bytes
    PointCoordinates at;          // known false when its station is not located
    bool backsight = false;       // a sight to a known mark, drawn to stand out
    PlanObservation observation;
};

// The rectangle the located stations and points span, in units of the data.
struct PlanExtent {
    bool any = false;
    double minEasting = 0.0;
    double maxEasting = 0.0;
    double minNorthing = 0.0;
    double maxNorthing = 0.0;

    // Widens the extent to take in the point; a point with a coordinate
    // that is not finite is ignored.
    void Include(double easting, double northing)
    {
        if (!std::isfinite(easting) || !std::isfinite(northing)) return;
        if (!any) {
            minEasting = maxEasting = easting;
            minNorthing = maxNorthing = northing;
            any = true;
            return;
        }
        minEasting = std::min(minEasting, easting);
        maxEasting = std::max(maxEasting, easting);
        minNorthing = std::min(minNorthing, northing);
        maxNorthing = std::max(maxNorthing, northing);
    }
};

// A located point as the plan draws a large job: kept in tens of bytes, so
// millions of them fit where their full records would not.
struct PlanMark {
    double easting = 0.0;
    double northing = 0.0;
    std::uint32_t code = 0;     // index into PlanModel::markCodes
    std::uint32_t station = 0;  // the setup observing it: its index among every setup (SetupCount)
    char name[16] = {};         // PtName's bytes up to its zero, zero-padded
};

// A setup past those the plan keeps whole, as the plan draws it: its
// station's name and ground mark in 32 bytes, so that a job of many setups
// keeps what it draws and not what it lists.
struct PlanSetup {
    double easting = std::numeric_limits<double>::quiet_NaN();   // not finite: not located
    double northing = std::numeric_limits<double>::quiet_NaN();
    char name[16] = {};  // StaName's bytes up to its zero, zero-padded

    std::string_view Name() const { return {name, strnlen(name, sizeof name)}; }
    // The mark as a located point (known, easting, northing; height 0),
    // or one not known when it is not located.
    PointCoordinates Mark() const
    {
        const bool located = std::isfinite(easting) && std::isfinite(northing);
        return {located, located ? easting : 0.0, located ? northing : 0.0, 0.0};
    }
    void SetMark(const PointCoordinates& mark)
    {
        const bool located = mark.known && std::isfinite(mark.easting) && std::isfinite(mark.northing);
        easting = located ? mark.easting : std::numeric_limits<double>::quiet_NaN();
        northing = located ? mark.northing : std::numeric_limits<double>::quiet_NaN();
    }
};

// The setups of a job past those kept whole, in download order.
class PlanSetups {
public:
    virtual ~PlanSetups() = default;
    virtual std::size_t Count() const = 0;
    // Setup `index` (below Count()), valid until the next call; may throw
    // Failure (ErrorKind::Io) when it cannot be read back.
    virtual const PlanSetup& At(std::size_t index) const = 0;
};

// The marks of a large job, visited in download order.
class PlanMarks {
public:
    virtual ~PlanMarks() = default;
    // Calls `visit` once for every mark; may throw Failure (ErrorKind::Io)
    // when the marks cannot be read back.
    virtual void Visit(const std::function<void(const PlanMark&)>& visit) const = 0;
};

// One line of the job's metadata, as the download's header lines give it
// (JOB: BENCHMARK gives key "JOB", value "BENCHMARK"); UTF-8.
struct PlanMetadataLine {
    std::string key;    // empty for a line of free text
    std::string value;

    // "KEY: value", or the value alone for free text.
    std::string Text() const { return key.empty() ? value : key + ": " + value; }
};

// A misclosure written beside the station (or point) it was measured at.
struct PlanClosure {
    std::string at;    // the station or point name, record bytes
    std::string text;  // UTF-8, e.g. "misclosure 6 mm, 1:92000"
};

// An observation the adjustment flagged as a blunder: the point block of
// download line `line`, the `occurrence`-th (from 0, in download order)
// observation of `point` from `station` (names UTF-8); `download` names
// the download of that line in a job of several, empty in a job of one.
struct PlanFlag {
    std::string station;
    std::string point;
    long line = 0;
    std::size_t occurrence = 0;
    std::string download;
};

// The least-squares adjustment of the job (--adjust), as the report shows
// it and the plan draws its error ellipses. Names are UTF-8.
struct PlanAdjustment {
    bool done = false;             // the job was adjusted; nothing else is set without
    AdjustmentSettings settings;   // the a-priori model
    std::size_t pointBlocks = 0;   // observations (point blocks) adjusted
    std::size_t setups = 0;
    int iterations = 0;
    std::string datum;             // "datum: control points A1, A5 fixed", as stderr says it
    bool aPosteriori = false;      // the SDs and ellipses are scaled by sigma0
    NetworkStatistics horizontal;
    NetworkStatistics vertical;
    // The points it determined (fixed, network and side shots), by name
    // order of the adjustment; SDs and ellipses 1 sigma, a-priori.
    std::vector<AdjustedPoint> points;
    std::vector<std::string> flagged;  // a warning per flagged observation, as stderr shows it
    std::vector<PlanFlag> flags;       // the flagged observations themselves, worst first
};

// A common point of the fit onto known points (--fit-to): its row of the
// file and its residual, fitted minus known, mm (the height not finite
// when the point had no height on one side).
struct PlanFitPoint {
    std::string name;  // UTF-8
    std::size_t line = 0;
    double easting = 0.0, northing = 0.0, height = 0.0;
    bool beyond = false;  // beyond the tolerance: warned
};

// The fit of the job onto the known points of a file (--fit-to), as the
// report shows it and the plan's title block names it.
struct PlanFit {
    bool done = false;      // nothing else is set without
    std::string file;       // the file as given, UTF-8
    SimilarityFit parameters;
    double toleranceMm = 0.0;
    std::vector<PlanFitPoint> points;
};

// A point of the job's point list, for the report's coordinate list.
struct PlanListedPoint {
    std::string name;  // record bytes
    std::string code;  // record bytes
    PointCoordinates at;
    int determinations = 0;
    double spreadMm = 0.0;  // not finite without determinations
};

// One download of a job of several, as the report lists it: its name (a
// path, or "<stdin>") and its records, numbered on through the job from 1.
struct PlanDownload {
    std::string name;
    std::size_t firstRecord = 0;  // the number of its first record
    std::size_t records = 0;
};

struct PlanModel {
    // The download's file name, without its folders; the plan and the
    // report are headed by the job's name (its JOB line) where it has one.
    std::string title;
    std::string unit = "m";                // unit of the coordinates, shown on the scale bar
    // True when no coordinates were given and the first station was put at
    // 0,0 with orientation 0: the plot's title says so.
    bool coordinatesAssumed = false;
    // The stations in download order, one per setup (a station set up
    // twice is there twice); a job of more setups keeps only the first
    // ones whole (kKeptStations, for the report's list) and the rest in
    // `setups`. The plan draws every setup.
    std::vector<PlanStation> stations;
    const PlanSetups* setups = nullptr;    // the setups after `stations`; nullptr for none
    std::vector<PlanPoint> points;         // download order
    std::vector<std::string> diagnostics;  // one finding per line, as stderr shows it
    std::vector<PlanMetadataLine> metadata;  // the job's header lines, in download order
    std::string crs;                       // the coordinate reference system's name, UTF-8; may be empty
    std::string runDate;                   // the date of the run, "YYYY-MM-DD"; empty for none

    // A large job: `points` holds only its first records (for the report's
    // list) and the plan draws every located point from `marks`, without
    // point labels. nullptr when `points` holds every record.
    const PlanMarks* marks = nullptr;
    std::size_t recordCount = 0;           // every record of a large job
    std::size_t unlocatedCount = 0;        // records of a large job without coordinates
    std::vector<std::string> markCodes;    // the codes PlanMark::code indexes, record bytes
    PlanExtent markExtent;                 // of the marks
    // A large job's backsights: each station name's (record bytes), each
    // point name once. A mark is drawn as a backsight when its setup's
    // station name lists its name here.
    std::map<std::string, std::vector<std::string>> markBacksights;
    std::vector<PlanClosure> closures;     // the survey's misclosures, in download order
    std::vector<std::string> checks;       // the survey's checks that warned, as stderr shows them
    // Every check that warned, when `checks` holds only the first of them
    // (a large job); 0 when it holds every one.
    std::size_t checkCount = 0;
    PlanAdjustment adjustment;             // done false without an adjustment
    PlanFit fit;                           // done false without --fit-to
    // The job's points (each point name once), when the host gave them:
    // the counts say points and observations apart, the report lists the
    // first kKeptRecords of them.
    bool pointsListed = false;
    std::size_t pointCount = 0;
    std::vector<PlanListedPoint> pointList;
    // The office's code list (--codes), when the host gave one: the codes
    // it has take its symbols and colours, the legend its descriptions.
    bool codesListed = false;
    CodeList codeList;
    // A job of several downloads: each of them, in order (from the records'
    // source); empty for a job of one.
    std::vector<PlanDownload> downloads;
};

// Every setup of `model`: `stations`, then `setups`.
inline std::size_t SetupCount(const PlanModel& model)
{
    return model.stations.size() + (model.setups != nullptr ? model.setups->Count() : 0);
}

// The station name of setup `index` (below SetupCount(model)).
inline std::string SetupName(const PlanModel& model, std::size_t index)
{
    if (index < model.stations.size()) return model.stations[index].name;
    return std::string(model.setups->At(index - model.stations.size()).Name());
}

// Calls `visit` with the station name and ground mark of every setup of
// `model` in download order (a setup of `setups` with its easting and
// northing alone). May throw Failure (ErrorKind::Io) as PlanSetups::At.
inline void VisitSetups(const PlanModel& model,
                        const std::function<void(std::string_view, const PointCoordinates&)>& visit)
{
    for (const PlanStation& station : model.stations) visit(station.name, station.mark);
    if (model.setups == nullptr) return;
    for (std::size_t i = 0; i < model.setups->Count(); ++i) {
        const PlanSetup& setup = model.setups->At(i);
        visit(setup.Name(), setup.Mark());
    }
}

}  // namespace r326
