#pragma once
// The reference host's exit codes, as sysexits.h numbers them, and the one
// way a step of the run fails.

#include <string>

namespace r326 {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 64;         // bad command line
inline constexpr int kExitDataError = 65;     // no point blocks, or a bad station file
inline constexpr int kExitNoInput = 66;       // a file cannot be opened
inline constexpr int kExitSoftware = 70;      // the plug-in cannot be loaded or resolved
inline constexpr int kExitCannotCreate = 73;  // the output file cannot be created
inline constexpr int kExitIoError = 74;       // reading or writing failed

// A failure that ends the run: thrown where it happens, printed once as
// "r326-import: MESSAGE" and turned into the exit code by the program.
struct Failure {
    int exitCode;
    std::string message;  // names the file and the reason
};

}  // namespace r326
