#pragma once
// Inside the GIS writers: what GDAL says when a call fails, and what the
// writers make of it. GDAL's errors go to the writer's messages, never to
// stderr; a failure for want of memory is std::bad_alloc wherever it
// happens; a write that found no room says why in the system's words.

#include <string>

#include <cpl_error.h>

namespace r326 {

// GDAL's own report of its last failure, or a stand-in when it gave none.
std::string GdalReason();

// Throws std::bad_alloc when the GDAL call that just failed ran out of
// memory: GDAL says so (CPLE_OutOfMemory), SQLite or PROJ do in their
// message, the system did (`error`, the errno the call left), or too
// little memory is left now (PROJ's database failing reads "Cannot find
// coordinate operations"); whatever else its message says.
void ThrowIfMemoryRanOut(int error);

// Whether `error` (an errno) is a write that found no room: a full disk, a
// full quota, a file size limit, a failing device.
bool IsWriteError(int error);

// Why `path` (or its SQLite journal) can take no more: EFBIG when the file
// size limit is near, ENOSPC when its disk is (nearly) full, 0 when
// neither. For a failure whose own reason was lost inside SQLite.
int NoRoomFor(const std::string& path);

// GDAL reports through the host's message, not on stderr: every GDAL call
// of the writers runs under one of these. errno is cleared too, so that a
// failure can tell whether the system ran out of memory.
struct QuietGdal {
    QuietGdal();
    CPLErrorHandlerPusher quiet;
};

// Registers GDAL's drivers and the writers' error handler, once per process.
void RegisterDrivers();

}  // namespace r326
