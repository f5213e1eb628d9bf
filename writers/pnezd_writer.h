#pragma once
// The point list CAD programs import (Civil 3D, BricsCAD, Carlson, ...):
// one line per record whose point has coordinates, "P,N,E,Z,D" = point
// name, northing, easting, elevation (height) and description (the code in
// effect), comma-separated, no header row. Texts as UTF-8 (each byte taken
// as Latin-1), quoted as RFC 4180 CSV when they must be; numbers the
// shortest plain decimal that reads back as the same double. Records
// without coordinates (or with coordinates that are not finite) are left
// out and counted.

#include <cstddef>

#include "text/output_file.h"
#include "writers/record_writer.h"

namespace r326 {

class PnezdWriter final : public RecordWriter {
public:
    explicit PnezdWriter(OutputFile& out) : out_(out) {}
    void Write(const OutputRecord& record) override;
    // Closes `out`.
    void Finish() override;
    // Records left out so far: their point has no coordinates.
    std::size_t SkippedRecords() const { return skipped_; }

private:
    OutputFile& out_;
    std::size_t skipped_ = 0;
};

}  // namespace r326
