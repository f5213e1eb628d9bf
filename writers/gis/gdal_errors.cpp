#include "writers/gis/gdal_errors.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gdal_priv.h>

#include "text/memory_headroom.h"
#include "writers/gis/gis_writer.h"
#include "writers/gis/gpkg_spatial_index.h"

namespace r326 {
namespace {

// Room a file must have left to take one more page of a database.
constexpr long long kPageRoom = 64 * 1024;

// What ends the process when GDAL runs out of memory where it cannot fail
// (it would abort); nullptr: GDAL aborts.
void (*outOfMemoryEnd)() = nullptr;

// GDAL's errors go to the writer's messages, never to stderr. An exhausted
// memory that GDAL takes for fatal (CPLMalloc) ends the process through
// outOfMemoryEnd: the abort that follows a fatal error would leave the
// temporaries.
void CPL_STDCALL GdalErrorHandler(CPLErr type, CPLErrorNum number, const char* message)
{
    if (type != CE_Fatal || outOfMemoryEnd == nullptr) return;
    if (number == CPLE_OutOfMemory ||
        (message != nullptr && (std::strstr(message, "ut of memory") != nullptr)))
        outOfMemoryEnd();
}

// Whether a GDAL call failed for want of memory (ThrowIfMemoryRanOut).
bool MemoryRanOut(int error)
{
    std::string reason = GdalReason();
    for (char& c : reason) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return CPLGetLastErrorNo() == CPLE_OutOfMemory || error == ENOMEM ||
           reason.find("out of memory") != std::string::npos || MemoryRunsShort();
}

}  // namespace

std::string GdalReason()
{
    const char* message = CPLGetLastErrorMsg();
    if (message == nullptr || *message == '\0') return "GDAL reports no reason";
    return message;
}

void ThrowIfMemoryRanOut(int error)
{
    if (MemoryRanOut(error)) throw std::bad_alloc();
}

bool IsWriteError(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO;
}

int NoRoomFor(const std::string& path)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        for (const char* suffix : {"", "-journal", "-wal"}) {
            struct stat info {};
            if (stat((path + suffix).c_str(), &info) == 0 &&
                static_cast<long long>(info.st_size) + kPageRoom > static_cast<long long>(limit.rlim_cur))
                return EFBIG;
        }
    }
    std::string folder = path.substr(0, path.rfind('/') + 1);
    if (folder.empty()) folder = ".";
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize) < kPageRoom)
        return ENOSPC;
    return 0;
}

QuietGdal::QuietGdal() : quiet(GdalErrorHandler)
{
    CPLErrorReset();
    errno = 0;
}

void RegisterDrivers()
{
    static const bool registered = [] {
        // Also for the calls GDAL makes outside this writer's (its threads).
        CPLSetErrorHandler(GdalErrorHandler);
        TuneSqlite();
        GDALAllRegister();
        return true;
    }();
    (void)registered;
}

void SetOutOfMemoryEnd(void (*end)())
{
    outOfMemoryEnd = end;
}

}  // namespace r326
