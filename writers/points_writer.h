#pragma once
// The points of the job as RFC 4180 CSV for spreadsheets and GIS: a header
// row, then one row per point (JobPoints: each point name once, in order of
// first appearance, stations included):
//   Name,Code,Easting,Northing,Height,Determinations,SpreadMm
// and after an adjustment
//   ,SdEasting,SdNorthing,SdHeight,SemiMajor,SemiMinor,Bearing
// Coordinates to a fixed number of decimals (4 by default); the spread in
// mm to 0.1 mm; SDs and semi-axes in m to 0.01 mm, the bearing of the
// semi-major axis in gon to 0.1 mgon. A point without coordinates keeps
// its row with them empty; unknown numbers are empty fields. Written at
// the end of the run, once every determination is in.

#include <string>
#include <vector>

#include "text/output_file.h"
#include "writers/point_list_text.h"
#include "writers/record_writer.h"

namespace r326 {

// The column types of that CSV for the .csvt beside it (see
// CsvColumnTypes), with the adjustment's columns when `precision`.
std::string PointsColumnTypes(bool precision);

class PointsWriter final : public RecordWriter {
public:
    // With the adjustment's columns when `precision`.
    PointsWriter(OutputFile& out, bool precision, int decimals = kDefaultPointDecimals);
    // The records make the point list; none is written on its own.
    void Write(const OutputRecord& /*record*/) override {}
    // The header row, then a row per point.
    void BeginPoints() override;
    void AddPoint(const JobPoint& point) override;
    // Closes `out`.
    void Finish() override;

private:
    OutputFile& out_;
    bool precision_;
    int decimals_;
    std::string line_;  // the row being made
};

}  // namespace r326
