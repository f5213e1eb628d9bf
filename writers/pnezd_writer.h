#pragma once
// The point list CAD programs import (Civil 3D, BricsCAD, Carlson, ...):
// one line per point of the job (JobPoints: each point name once, in order
// of first appearance, at its fixed, adjusted or mean coordinates),
// "P,N,E,Z,D" = point name, northing, easting, elevation (height) and
// description (the point's code), comma-separated, no header row. Texts
// as UTF-8 (each byte taken as Latin-1), quoted as RFC 4180 CSV when they
// must be; coordinates to a fixed number of decimals (4 by default, 0.1
// mm). The list is written at the end of the run, once every
// determination is in; points without coordinates are left out and
// counted.

#include <cstddef>

#include "text/output_file.h"
#include "writers/point_list_text.h"
#include "writers/record_writer.h"

namespace r326 {

class PnezdWriter final : public RecordWriter {
public:
    explicit PnezdWriter(OutputFile& out, int decimals = kDefaultPointDecimals)
        : out_(out), decimals_(decimals)
    {
    }
    // The records make the point list; none is written on its own.
    void Write(const OutputRecord& /*record*/) override {}
    void AddPoint(const JobPoint& point) override;
    // Closes `out`.
    void Finish() override;
    // Points left out: they have no coordinates.
    std::size_t SkippedPoints() const { return skipped_; }

private:
    OutputFile& out_;
    int decimals_;
    std::size_t skipped_ = 0;
    std::string line_;  // the line being made
};

}  // namespace r326
