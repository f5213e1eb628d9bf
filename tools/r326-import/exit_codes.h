#pragma once

namespace r326 {
// The reference host's exit codes, as sysexits.h numbers them.

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 64;       // bad command line
inline constexpr int kExitDataError = 65;   // no point blocks, or a bad station file
inline constexpr int kExitNoInput = 66;     // a file cannot be opened
inline constexpr int kExitSoftware = 70;    // the plug-in cannot be loaded or resolved
inline constexpr int kExitCannotCreate = 73;  // the output file cannot be created
inline constexpr int kExitIoError = 74;     // reading or writing failed

}  // namespace r326
