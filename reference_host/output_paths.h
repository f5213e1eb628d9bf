#pragma once
// The outputs the command line names, checked against each other and
// against the inputs before anything is read or created.

#include <string>

#include "reference_host/run_options.h"

namespace r326 {

// Throws Failure (usage, exit 64) when an output is an input (the download,
// a station or control file: the same file by device and inode, through
// links and under /dev/ too), when the standard output is an input's file
// and an output goes there, when two outputs name the same file or the
// same stream (a FIFO, a terminal), when more than one output is the
// standard output ("-", /dev/stdout, /dev/fd/1; the records go there
// without -o), when one input stream is named twice (`--control /dev/stdin
// -`), or when a GeoPackage is to go to the standard output. The column
// types beside a CSV file are an output like the others. The null device
// takes any number of outputs.
void CheckOutputPaths(const Options& options);

// The .prj file the run writes beside its CSV file `-o X.csv` when --crs
// names the coordinate system; empty when it writes none.
std::string CsvPrjPathOf(const Options& options);

}  // namespace r326
