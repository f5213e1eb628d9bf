#pragma once
// The reference host's command line: GNU conventions (options before and
// between operands, "--" ends them, "--opt=value" and "--opt value" alike,
// "-" for the standard input or output). The output format follows the
// extension of -o FILE unless --format names one; format names are taken in
// any case; an unknown option or format gets the nearest known name as a
// suggestion.

#include <cstddef>
#include <string>

#include "reference_host/run_options.h"

namespace r326 {

// What the command line asks for.
enum class Command { Import, Help, Version, Formats };

// The help text: every option, one line each, at most 79 columns wide.
extern const char* const kUsage;

// The extensions --plot accepts (lower case, with the dot), the one list
// of them; a --plot FILE with any other extension is a usage error.
extern const char* const kPlotExtensions[];
extern const std::size_t kPlotExtensionCount;

// "r326-import VERSION" and a line end, the version of the project.
std::string VersionText();

// The list --formats prints: each format's name, the -o extensions it is
// taken from or accepts, and what it writes.
std::string FormatsText();

// The edit distance of `a` and `b` (optimal string alignment): the fewest
// single-character insertions, deletions, substitutions and swaps of two
// neighbours that turn one into the other.
std::size_t EditDistance(const std::string& a, const std::string& b);

// Parses argv into `options`. Throws Failure (exit 64) on a usage error.
Command ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace r326
