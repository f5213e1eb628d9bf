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
    "Checks";

// One row of the station report with its LF line end: the name (RFC 4180
// quoting), the ground mark's coordinates, orientation and its deviation in
// gon, the number of backsights, the largest residual in mm and the source
// of the coordinates (given, local, control or traverse); then the angular
// misclosure measured at the station in mgon, the largest linear
// misclosure of its foresights with its traverse length and ratio ("1:N",
// or "exact"), the largest face difference (|c| or |i|) in mgon and the
// number of its checks that warned. Numbers are the shortest text that
// reads back as the same double; numbers not known (and the source of a
// station without coordinates) are empty fields.
std::string StationReportRow(const StationSolution& station);

// Writes the station report to a file the host has opened (and closes):
// the header at construction, a row per Write. Throws Failure ErrorKind::Io
// with "cannot write 'PATH': reason" when a write fails.
class StationReportWriter {
public:
    StationReportWriter(std::FILE* file, std::string path);
    void Write(const StationSolution& station);
    // Flushes the file; throws Failure as Write.
    void Finish();

private:
    void Put(const std::string& text);

    std::FILE* file_;
    std::string path_;
};

// One or two lines about the station for people, without line ends: its
// name, the source of its coordinates, its orientation with its deviation
// and residuals, and a line per misclosure. Why a station is not solved is
// among its warnings, not here.
std::vector<std::string> StationSummary(const StationSolution& station);

}  // namespace r326
