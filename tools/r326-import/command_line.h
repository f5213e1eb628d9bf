#pragma once
// The reference host's command line: GNU conventions (options before and
// between operands, "--" ends them, "--opt=value" and "--opt value" alike,
// "-" for the standard input or output).

#include <string>

#include "reference_host/run_options.h"

namespace r326 {

// What the command line asks for.
enum class Command { Import, Help, Version };

// The help text: every option, one line each.
extern const char* const kUsage;

// "r326-import VERSION" and a line end, the version of the project.
std::string VersionText();

// Parses argv into `options`. Throws Failure (exit 64) on a usage error.
Command ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace r326
