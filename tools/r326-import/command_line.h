#pragma once
// The reference host's command line: GNU conventions (options before and
// between operands, "--" ends them, "--opt=value" and "--opt value" alike,
// "-" for the standard input or output). The options are the rows of
// option_table.h. The output format follows the extension of -o FILE
// unless --format names one; format names are taken in any case; an
// unknown option or format gets the nearest known name as a suggestion.

#include <cstddef>
#include <string>

#include "reference_host/run_options.h"
#include "text/did_you_mean.h"
#include "tools/r326-import/option_table.h"
#include "tools/r326-import/output_formats.h"

namespace r326 {

// The extensions --plot accepts (lower case, with the dot), the one list
// of them; a --plot FILE with any other extension is a usage error.
extern const char* const kPlotExtensions[];
extern const std::size_t kPlotExtensionCount;

// "r326-import VERSION" and a line end, the version of the project.
std::string VersionText();

// Parses argv into `options`. Throws Failure (exit 64) on a usage error.
Command ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace r326
