#pragma once
// The output formats of the command line: each one's --format name, the -o
// extensions it is taken from or accepts, and what it writes. Names are
// taken in any case; extensions are compared in lower case.

#include <string>
#include <vector>

#include "reference_host/run_options.h"

namespace r326 {

// An output format: its --format name, the -o extension it is taken from
// (nullptr: none), further extensions it accepts, and what it writes.
struct FormatEntry {
    const char* name;
    OutputFormat format;
    GisFormat gisFormat;  // with OutputFormat::Gis
    const char* extension;
    std::vector<const char*> alsoAccepts;
    const char* what;
};

// Every format, in the order --formats lists them.
const std::vector<FormatEntry>& Formats();

// The format whose name is `name` in any case; nullptr for none.
const FormatEntry* FormatNamed(const std::string& name);

// The format that an -o extension (lower case) stands for; nullptr for none.
const FormatEntry* FormatOfExtension(const std::string& extension);

// True when `entry` writes a file of `extension` (lower case): the one it
// is taken from or one it accepts.
bool Accepts(const FormatEntry& entry, const std::string& extension);

// "table, csv, ..." in the order of Formats().
std::string FormatNameList();

// The list --formats prints: each format's name, the -o extensions it is
// taken from or accepts, and what it writes.
std::string FormatsText();

// `text` in lower case (ASCII letters only).
std::string Lower(std::string text);

}  // namespace r326
