#pragma once
// The whole run of the reference host as a function of its options.

#include <string>

#include "reference_host/run_options.h"
#include "text/error_kind.h"

namespace r326 {

// Imports `options.file` as the options ask and writes every output. Every
// failure is printed as one line on stderr, "r326-import: " and the
// message naming the file and the reason (a usage error adds a line that
// points to --help), and gives its exit code; 0 when done.
int RunImport(const Options& options);

// Prints `failure` as RunImport does and gives its exit code.
int ReportFailure(const Failure& failure);

// Writes `text` (the help or the version) to standard output; its exit
// code (74 when the write fails, printed as any failure).
int PrintText(const std::string& text);

}  // namespace r326
