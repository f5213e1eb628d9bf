#pragma once
// The survey's reports: the station report (CSV, one row per station in
// download order) and a short summary of each station for people.

#include <cstdio>
#include <string>
#include <vector>

#include "survey/station_solution.h"

namespace r326 {

// The station report's header row, without its line end.
inline constexpr const char kStationReportHeader[] =
    "StaName,Easting,Northing,Height,Orientation,OrientationSD,Backsights,MaxResidualMm,Source,"
    "AngularMisclosureMgon,LinearMisclosure,TraverseLength,MisclosureRatio,MaxFaceDifferenceMgon,"
    "Checks,AngularLimitMgon,AngularClosure,LinearLimit,LinearClosure,OrientingBacksights,"
    "ReciprocalWith,ReciprocalDiscrepancyMm,CorrectionEasting,CorrectionNorthing,"
    "CorrectionHeight,CorrectionOrientationMgon,MaxCollimationMgon,MaxIndexMgon,"
    "CheckSights,OrientationCheck,MisclosureAt,MisclosureEasting,MisclosureNorthing,"
    "MisclosureHeight,OrientationSdMgon";

// The columns the station report gains after an adjustment, after the
// others: the standard deviations of the station's adjusted coordinates (m)
// and of its setup's orientation (mgon).
inline constexpr const char kStationReportPrecisionHeader[] =
    ",SdEasting,SdNorthing,SdHeight,SdOrientationMgon";

// The column the station report gains where distances are reduced to the
// grid, after all others: the station's combined scale factor.
inline constexpr const char kStationReportGridScaleHeader[] = ",GridScaleFactor";

// A station as the least-squares adjustment determined it: its adjusted
// ground mark (known false when it did not), the SDs of its coordinates
// (m; 0 for a fixed station, NaN not known), and the orientation of its
// setup with its SD (gon; NaN when not adjusted, SD 0 when given).
struct StationAdjustment {
    PointCoordinates mark;
    double sdEasting = kUnknown;
    double sdNorthing = kUnknown;
    double sdHeight = kUnknown;
    double orientation = kUnknown;
    double sdOrientation = kUnknown;
};

// One row of the station report with its LF line end: the name (RFC 4180
// quoting), the ground mark's coordinates, orientation and its deviation in
// gon, the number of backsights, the largest residual in mm and the source
// of the coordinates (given, local, control, traverse or free: a free
// station's backsights are its known points, its residual their largest
// miss in position, its OrientationSdMgon the fit's SD of the orientation,
// and the SDs of its easting and northing are in StationSummary); then the angular
// misclosure measured at the station in mgon, the largest linear
// misclosure of its foresights with its traverse length and ratio ("1:N",
// or "exact"), the largest face difference (|c| or |i|) in mgon and the
// number of its checks that warned; then the limits of those misclosures
// (the angular one in mgon, the linear one in m) each with `pass` or `fail`,
// the backsights the orientation's mean took (those left out not), and for
// a height from reciprocal sights the station sighted back and the sum of
// the two height differences in mm; last the compass rule's corrections
// of the mark (m) and orientation (mgon), empty where it was not applied;
// then the face errors c and i of largest size apart, each signed, mgon;
// then the check sights (backsights that check the orientation without
// orienting it) and whether the orientation is checked: `checked`, `no
// check` (one backsight orients it alone: its residual, 0 by
// construction, is left empty), empty without a backsight; then the
// fixed point of the largest misclosure measured at the station and its
// dE, dN, dH (computed minus known, m); last the SD of the orientation
// (the weighted mean of two or more backsights) in mgon.
// Numbers are written to fixed decimals: metres to 0.1 mm, gon and mgon to
// 0.01 mgon, mm to 0.1 mm (a value that rounds to zero without a sign);
// numbers not known (and the source of a station without coordinates) are
// empty fields.
//
// With `adjusted` (--adjust) Easting, Northing, Height and Orientation are
// the adjusted ones, the rest (backsights, residuals, misclosures, face
// differences) the survey's checks of the observations as before, and the
// row ends in the precision columns: SDs to 0.01 mm and 0.01 mgon.
// With `withGridScale` the row ends in the station's grid scale factor to
// 1e-8 (empty where its distances were taken as measured).
std::string StationReportRow(const StationSolution& station,
                             const StationAdjustment* adjusted = nullptr,
                             bool withGridScale = false);

// Writes the station report to a file the host has opened (and closes):
// the header at construction, a row per Write; `withAdjustment` adds the
// precision columns, and every Write then gives the station's adjustment.
// `moreHeader` (",A,B") names columns the host adds at the end of every
// row, each Write giving them as `moreColumns` (",1,2").
// Throws Failure ErrorKind::Io with "cannot write 'PATH': reason" when a
// write fails.
class StationReportWriter {
public:
    // `withGridScale` adds the grid scale column.
    StationReportWriter(std::FILE* file, std::string path, bool withAdjustment = false,
                        bool withGridScale = false, const std::string& moreHeader = std::string());
    void Write(const StationSolution& station, const StationAdjustment* adjusted = nullptr,
               const std::string& moreColumns = std::string());
    // Flushes the file; throws Failure as Write.
    void Finish();

private:
    void Put(const std::string& text);

    std::FILE* file_;
    std::string path_;
    bool withAdjustment_;
    bool withGridScale_;
};

// One or two lines about the station for people, without line ends: its
// name, the source of its coordinates, its orientation with the SD of the
// mean in mgon (a free station: with the SDs of its position and the
// known points of its fit), its residuals (or "no check") and check sights, its
// largest c and i, a line per misclosure with its limit and whether it is
// within, a line for a height from reciprocal sights and one for what the
// compass rule did, and its grid scale factor where its distances were
// reduced to the grid. Why a station is not solved is among its warnings, not
// here.
std::vector<std::string> StationSummary(const StationSolution& station);

// Where the station's height came from reciprocal sights ("height from the
// mean of the reciprocal height differences with T2 (forward and back
// differ by 1 mm)"); empty for a height carried one way.
std::string ReciprocalSummary(const StationSolution& station);

// What a free station's fit is worth ("free-station fit on 3 of 4 known
// points: position ± 1.9 mm E, ± 1.6 mm N, orientation ± 0.72 mgon, scale
// -2.5 ppm"); empty for any other station.
std::string FreeStationFitSummary(const StationSolution& station);

// What the compass rule did to the station ("compass rule: moved dE +0.010 m,
// dN -0.013 m, dH +0.000 m, turned -3.3 mgon"), or why it did not ("compass
// rule not applied: ..."); empty when it was not asked for.
std::string CompassSummary(const StationSolution& station);

}  // namespace r326
