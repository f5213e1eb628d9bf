#pragma once
// RFC 4180 CSV for spreadsheets and GIS: a header row of the field names, one row per
// record, the fifteen fields in record order, the code in effect for the
// point as Code, then Easting, Northing and Height when points are located. Texts are written as UTF-8 (each byte
// taken as Latin-1), quoted when they hold a comma, a quote, a CR or a LF
// or start or end with a blank. Numbers are the shortest plain decimal that
// reads back as the same double, without an exponent; a value that is not
// finite, and the coordinates of an unknown point, are empty fields.

#include <cstddef>
#include <string>

#include "text/output_file.h"
#include "writers/record_writer.h"

namespace r326 {

class CsvWriter final : public RecordWriter {
public:
    // Writes to `out`; `withPoints` adds the coordinate columns.
    CsvWriter(OutputFile& out, bool withPoints);
    void Write(const OutputRecord& record) override;
    // Closes `out`.
    void Finish() override;

private:
    // The first two fields (StaName and StaCode, the first 20 bytes of the
    // record) are the same for every record of a station: their CSV text
    // is kept for the bytes they were written from.
    static constexpr std::size_t kStationBytes = 20;

    OutputFile& out_;
    bool withPoints_;
    bool haveStation_ = false;
    char stationBytes_[kStationBytes] = {};
    std::string stationText_;
};

}  // namespace r326
