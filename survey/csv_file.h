#pragma once
// What the CSV files the survey reads (point files, code lists) share:
// opening one, a UTF-8 byte order mark, blanks around fields, and column
// names matched in any case.

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "text/expected.h"

namespace r326 {

// The file at `path`, open for reading as bytes; throws Failure NoInput
// when it cannot be opened or is a directory.
std::ifstream OpenCsvFile(const std::string& path);
// The system's words for `error` (an errno value), `fallback` where it is 0.
std::string SystemReason(int error, const char* fallback);
// Removes the byte order mark spreadsheets put at the start of a UTF-8
// file from the file's first line; other lines are left as they are.
void DropByteOrderMark(std::string& firstLine);
// `text` without the blanks and tabs around it.
std::string Trimmed(const std::string& text);
// Whether the header field `field` names `column`, blanks around it and
// case aside.
bool SameColumnName(const std::string& field, const char* column);
// The header row as read, for messages: its fields trimmed, joined by commas.
std::string ReadHeaderText(const std::vector<std::string>& fields);

// The fields of one row of a CSV file.
using CsvFields = std::vector<std::string>;

// Reads the CSV file at `path` row by row (RFC 4180 quoting, CR LF or LF
// line ends, a byte order mark, blank lines skipped): its first row to
// `header`, every later row to `row` with its line number (counting from
// 1, blank lines included). A row whose number of fields is not the
// header's, or a failure `header` or `row` returns, throws Failure Data
// as "'PATH' line N: REASON"; a file without a row is "no header
// EXPECTED". Throws NoInput when the file cannot be opened, Io when it
// cannot be read.
void ReadCsvFile(const std::string& path, const std::string& expectedHeader,
                 const std::function<Expected<void>(const CsvFields&)>& header,
                 const std::function<Expected<void>(const CsvFields&, std::size_t)>& row);

}  // namespace r326
