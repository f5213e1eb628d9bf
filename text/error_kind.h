#pragma once
// The kinds of error a library reports, and the one way a step of the run
// fails. Only the reference host turns a kind into an exit code and names
// command-line options; a library says what went wrong in its own words.

#include <string>

namespace r326 {

enum class ErrorKind {
    Usage,         // the caller asked for something that cannot be done as asked
    Data,          // an input holds something that cannot be used
    NoInput,       // an input cannot be opened
    CannotCreate,  // an output cannot be created
    Io,            // reading or writing failed
    Internal,      // a module cannot be loaded, or the parts disagree
};

// A failure that ends the run: thrown where it happens, printed once by the
// reference host, which turns its kind into the exit code.
struct Failure {
    ErrorKind kind;
    std::string message;  // names the file and the reason
};

}  // namespace r326
