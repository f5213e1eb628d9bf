#pragma once
// The command line's options as one table: the parser finds each option in
// it, --help lists the options from it in its order, and an unknown name
// gets its suggestion from its names.

#include <cstddef>
#include <string>
#include <vector>

#include "reference_host/run_options.h"

namespace r326 {

// What the command line asks for.
enum class Command { Import, Help, Version, Formats };

enum class OptionKind {
    Value,         // takes a value: "--opt=value" or "--opt value"; "-oFILE" for a short name
    Command,       // asks for something other than an import
    Switch,        // turns one of the run's settings on
    EndOfOptions,  // "--": what follows are operands; a row of the help only
};

// What the options read so far have set: the run's options, and --format
// as it was given (empty: none), which the -o extension is checked against.
struct ParsedOptions {
    Options& options;
    std::string format;
};

struct OptionRow;

// Takes `value`, given to `row`'s option, into `parsed`. Throws Failure
// (Usage) naming the option when it cannot take it.
using TakeValue = void (*)(const OptionRow& row, const std::string& value, ParsedOptions& parsed);

struct OptionRow {
    const char* shortName;   // "-o"; nullptr: none
    const char* longName;    // "--format"; nullptr: none
    OptionKind kind;
    const char* valueName;   // Value: the value as the help names it ("NAME")
    const char* help;        // the help's description, '\n' where its lines break
    const char* needs;       // Value: the usage error when the value is missing
    TakeValue take;          // Value
    bool Options::*setting;  // Switch: the setting it turns on
    Command command;         // Command

    // The name the messages give the option: the long one, else the short.
    const char* Name() const { return longName != nullptr ? longName : shortName; }
};

// Every option, in the order the help lists them.
const std::vector<OptionRow>& OptionRows();

// The option named `name` (short or long); nullptr for none. The "--" row
// is never found: the parser takes "--" before it looks for a name.
const OptionRow* FindOption(const std::string& name);

// The option whose short name starts `arg` with its value joined to it
// ("-oFILE"); nullptr for none.
const OptionRow* JoinedShortOption(const std::string& arg);

// Every name an unknown one is compared with. Of names equally near the
// first is suggested: those of options with a value come first, then the
// commands, then the switches, each kind in the table's order, a row's
// long name before its short one.
std::vector<std::string> SuggestedNames();

// The help text: usage, exit codes, one entry per option (the description
// from column 26, on the option's line when the option leaves room for it),
// examples. Every line at most 79 columns wide.
std::string UsageText();

}  // namespace r326
