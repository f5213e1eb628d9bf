#pragma once
// An aligned table for reading: a header of field names, one row per
// record, numbers with four decimals. Every column has a fixed width, the
// longest text its field holds or the width of a number, so rows go out as
// they come (a longer value pushes the rest of its row along). The Code
// column and PtCodeLong come last, after the coordinates, the widest field
// at the very end; the three texts the import never sets
// are left out. Control characters show as \xHH; the coordinates of an
// unknown point are blank. After an adjustment SdEasting, SdNorthing and
// SdHeight follow the coordinates (blank for a point it did not determine).

#include "text/output_file.h"
#include "writers/record_writer.h"

namespace r326 {

class TableWriter final : public RecordWriter {
public:
    // Writes to `out`, with the coordinate columns when `columns` asks for
    // them, and with them the standard deviations when it asks for those.
    TableWriter(OutputFile& out, RecordColumns columns);
    void Write(const OutputRecord& record) override;
    // Closes `out`.
    void Finish() override;

private:
    OutputFile& out_;
    RecordColumns columns_;
};

}  // namespace r326
