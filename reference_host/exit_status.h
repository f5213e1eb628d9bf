#pragma once
// The reference host's exit codes, as sysexits.h numbers them, and the code
// of each kind of error the libraries report.

#include "text/error_kind.h"

namespace r326 {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 64;         // bad command line
inline constexpr int kExitDataError = 65;     // no point blocks, a bad station file, warnings with --strict
inline constexpr int kExitNoInput = 66;       // a file cannot be opened
inline constexpr int kExitSoftware = 70;      // the plug-in cannot be loaded or resolved
inline constexpr int kExitOutOfMemory = 71;   // memory ran out (EX_OSERR)
inline constexpr int kExitCannotCreate = 73;  // the output file cannot be created
inline constexpr int kExitIoError = 74;       // reading or writing failed

// The one line of a run that ran out of memory, wherever it did.
inline constexpr const char* kOutOfMemoryLine = "r326-import: out of memory; no output was kept\n";

// The exit code of a failure of this kind.
constexpr int ExitCodeOf(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Usage: return kExitUsage;
    case ErrorKind::Data: return kExitDataError;
    case ErrorKind::NoInput: return kExitNoInput;
    case ErrorKind::CannotCreate: return kExitCannotCreate;
    case ErrorKind::Io: return kExitIoError;
    case ErrorKind::Internal: break;
    }
    return kExitSoftware;
}

}  // namespace r326
