#pragma once
// Writing the records of an import: a table for people, CSV for
// spreadsheets and GIS, JSON Lines for programs. Texts are shown as UTF-8,
// each byte of a field taken as the Latin-1 character of that code.

#include <string>
#include <vector>

#include "imp_pol_data.h"
#include "station_coordinates.h"

// Point coordinates to show beside the records, one per record; nullptr
// for none, which leaves the Easting, Northing and Height columns out.
using PointColumn = const std::vector<PointCoordinates>*;

// An aligned table: a header of field names, one row per record, numbers
// with four decimals. The three text fields the import never sets are left
// out; coordinates of unknown points are blank.
std::string FormatTable(const std::vector<ImpPolData>& records, PointColumn points);

// RFC 4180 CSV: a header row of the field names, one row per record, the
// fifteen fields in record order. Numbers are the shortest text that reads
// back as the same double; a value that is not finite, and the coordinates
// of an unknown point, are empty fields.
std::string FormatCsv(const std::vector<ImpPolData>& records, PointColumn points);

// One JSON object per record and line, the fifteen fields under their names
// in record order. Numbers: the shortest text that reads back as the same
// double; a negative zero keeps its sign; a value that is not finite, and
// the coordinates of an unknown point, are null.
std::string FormatJsonLines(const std::vector<ImpPolData>& records, PointColumn points);
