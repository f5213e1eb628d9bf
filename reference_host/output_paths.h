#pragma once
// The outputs the command line names, checked against each other and
// against the inputs before anything is read or created.

#include "reference_host/run_options.h"

namespace r326 {

// Throws Failure (usage, exit 64) when an output is an input (the download,
// a station or control file: the same file, through links too), when two
// outputs name the same file, when more than one output is the standard
// output (the records go there without -o), or when a GeoPackage is to go
// to the standard output. Devices and FIFOs are neither inputs nor outputs
// to be replaced, and take part in none of these checks.
void CheckOutputPaths(const Options& options);

}  // namespace r326
