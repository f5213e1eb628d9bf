#pragma once
// RFC 4180 CSV for spreadsheets and GIS: a header row of the field names, one row per
// record, the fifteen fields in record order, the code in effect for the
// point as Code, then Easting, Northing and Height when points are located,
// and after an adjustment SdEasting, SdNorthing and SdHeight (0.01 mm;
// empty for a point the adjustment did not determine). Texts are written as UTF-8 (each byte
// taken as Latin-1), quoted when they hold a comma, a quote, a CR or a LF
// or start or end with a blank. Numbers are the shortest plain decimal that
// reads back as the same double, without an exponent; a value that is not
// finite, and the coordinates of an unknown point, are empty fields.

#include <cstddef>
#include <string>

#include "text/output_file.h"
#include "writers/record_writer.h"

namespace r326 {

// The column types of that CSV as GDAL reads them from a .csvt file beside
// it (one line: "String" for a text, "Real" for a number, quoted, comma-
// separated, in column order), so that QGIS and ogr2ogr keep a point name
// such as 001 a text instead of taking it for the integer 1. The columns
// are those of a CsvWriter made with `columns`.
std::string CsvColumnTypes(RecordColumns columns);

// The .csvt file for the CSV file `path`: its name with the extension
// ".csv" (in any case) replaced by ".csvt"; empty for a name without it.
std::string CsvtPathOf(const std::string& path);

// The .prj file for the CSV file `path`, which GDAL reads its coordinate
// system from: its name with ".csv" (in any case) replaced by ".prj"; empty
// for a name without it.
std::string PrjPathOf(const std::string& path);

class CsvWriter final : public RecordWriter {
public:
    // Writes to `out`, with the coordinate columns when `columns` asks for
    // them, and with them the standard deviations when it asks for those.
    CsvWriter(OutputFile& out, RecordColumns columns);
    void Write(const OutputRecord& record) override;
    // Closes `out`.
    void Finish() override;

private:
    // The first two fields (StaName and StaCode, the first 20 bytes of the
    // record) are the same for every record of a station: their CSV text
    // is kept for the bytes they were written from.
    static constexpr std::size_t kStationBytes = 20;

    OutputFile& out_;
    RecordColumns columns_;
    bool haveStation_ = false;
    char stationBytes_[kStationBytes] = {};
    std::string stationText_;
};

}  // namespace r326
