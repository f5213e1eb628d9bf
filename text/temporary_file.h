#pragma once
// An unnamed temporary file in the temporary folder (TMPDIR, else /tmp;
// Windows: TEMP, TMP, else the current folder). It is removed as soon as it
// is open (Windows: when it is closed, also when the process ends), so
// nothing is left behind whatever way the process ends.

#include <cstdio>

namespace r326 {

// Creates the file and gives its descriptor, open for reading and writing
// in binary; -1 with errno set when none can be made.
int CreateUnnamedTemporary();

// The same file as a stream opened "w+b", like std::tmpfile but in the
// temporary folder; nullptr with errno set when none can be made.
std::FILE* OpenUnnamedTemporary();

}  // namespace r326
