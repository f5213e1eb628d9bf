#pragma once
// Writing the records of an import: a table for people, CSV for
// spreadsheets and GIS, JSON Lines for programs. Texts are shown as UTF-8,
// each byte of a field taken as the Latin-1 character of that code.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "imp_pol_data.h"
#include "point_coordinates.h"

namespace r326 {

// Point coordinates to show beside the records, one per record; nullptr
// for none, which leaves the Easting, Northing and Height columns out.
using PointColumn = const std::vector<PointCoordinates>*;

// Text on its way out. Formatting appends to the buffer and ends each row
// with EndRow, which passes a full chunk on to the file, so a large output
// never sits in memory whole. Without a file the buffer keeps everything.
class TextOutput {
public:
    explicit TextOutput(std::FILE* file = nullptr) : file_(file) {}

    std::string& Text() { return buffer_; }
    void EndRow()
    {
        if (file_ != nullptr && buffer_.size() >= kChunkSize) Flush();
    }
    // Passes the rest on; false when any write to the file failed.
    bool Finish()
    {
        Flush();
        return ok_;
    }

private:
    // Bytes gathered before they go to the file.
    static constexpr std::size_t kChunkSize = 1 << 16;

    void Flush();

    std::FILE* file_;
    std::string buffer_;
    bool ok_ = true;
};

// An aligned table: a header of field names, one row per record, numbers
// with four decimals. The three text fields the import never sets are left
// out; coordinates of unknown points are blank.
void FormatTable(const std::vector<ImpPolData>& records, PointColumn points, TextOutput& out);

// RFC 4180 CSV: a header row of the field names, one row per record, the
// fifteen fields in record order. Numbers are the shortest text that reads
// back as the same double; a value that is not finite, and the coordinates
// of an unknown point, are empty fields.
void FormatCsv(const std::vector<ImpPolData>& records, PointColumn points, TextOutput& out);

// One JSON object per record and line, the fifteen fields under their names
// in record order. Numbers: the shortest text that reads back as the same
// double; a negative zero keeps its sign; a value that is not finite, and
// the coordinates of an unknown point, are null.
void FormatJsonLines(const std::vector<ImpPolData>& records, PointColumn points,
                     TextOutput& out);

}  // namespace r326
