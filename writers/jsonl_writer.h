#pragma once
// JSON Lines for programs: one object per record and line, the fifteen
// fields under their names in record order, the code in effect for the
// point as Code, then Easting, Northing and Height when points are located,
// and after an adjustment SdEasting, SdNorthing and SdHeight (0.01 mm; null
// for a point the adjustment did not determine), and last, in a job of
// several downloads (`columns.source`), Source: the record's download as
// its path was given (UTF-8 as it is; "<stdin>" for the standard input).
// Texts are UTF-8 (each byte taken as
// Latin-1) with JSON's escapes. Numbers are the shortest text that reads
// back as the same double; a negative zero keeps its sign; a value that is
// not finite, and the coordinates of an unknown point, are null.

#include "text/output_file.h"
#include "writers/record_writer.h"

namespace r326 {

class JsonLinesWriter final : public RecordWriter {
public:
    // Writes to `out`, with the coordinate columns when `columns` asks for
    // them, and with them the standard deviations when it asks for those;
    // Source when it asks for it.
    JsonLinesWriter(OutputFile& out, RecordColumns columns);
    void Write(const OutputRecord& record) override;
    // Closes `out`.
    void Finish() override;

private:
    OutputFile& out_;
    RecordColumns columns_;
};

}  // namespace r326
