#include "reference_host/gis_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include "reference_host/exit_status.h"
#include "text/memory_headroom.h"
#include "text/pending_output.h"

#include "reference_host/dynamic_module.h"
#include "reference_host/plugin_loader.h"
#include "text/error_kind.h"
#include "writers/gis/dxf_writer.h"
#include "writers/gis/gis_module.h"

namespace r326 {

namespace {

#if defined(_WIN32)
constexpr const char* kGisModuleFileName = "r326_gis.dll";
#else
constexpr const char* kGisModuleFileName = "r326_gis.so";
#endif

using EntryProc = const GisModuleEntry* (*)();

// Ends the run when GDAL runs out of memory where it cannot fail: the
// temporaries removed, the run's one line, exit 71, nothing unwound (GDAL
// is in the middle of a call).
[[noreturn]] void EndOutOfMemory()
{
    RemoveEveryTemporary();
#if defined(_WIN32)
    std::fputs(kOutOfMemoryLine, stderr);
    std::_Exit(kExitOutOfMemory);
#else
    const ssize_t written = write(2, kOutOfMemoryLine, std::strlen(kOutOfMemoryLine));
    (void)written;
    _exit(kExitOutOfMemory);
#endif
}

// Whether the loader's reason says that memory ran out mapping the module
// and the libraries behind it.
bool LoaderRanOutOfMemory(const std::string& error)
{
    for (const char* words : {"Cannot allocate memory", "cannot map zero-fill pages",
                              "cannot allocate"})
        if (error.find(words) != std::string::npos) return true;
    return false;
}

// The module's functions, or nullptr with the reason. Loaded once; the
// module stays for the life of the process. A build without GDAL has no
// module to load.
struct LoadedGisModule {
    const GisModuleEntry* entry = nullptr;
    std::string reason;  // why there is no entry
    // Asking for a format this build lacks is a usage error; a module the
    // build has that cannot be loaded is a fault of the installation, as a
    // plug-in that cannot be loaded is.
    ErrorKind kind = ErrorKind::Internal;
};

const LoadedGisModule& Module()
{
    static const LoadedGisModule loaded = []() {
        LoadedGisModule module;
#if !defined(R326_HAVE_GIS_MODULE)
        module.reason = "this build has no GIS formats";
        module.kind = ErrorKind::Usage;
        return module;
#endif
        const std::string path = ModuleBesideOrInstalled(kGisModuleFileName);
        void* handle = nullptr;
        errno = 0;
        try {
            handle = OpenModule(path);
        } catch (const Failure& failure) {
            // Not kept: the next run of the loader may find the memory.
            if (errno == ENOMEM || LoaderRanOutOfMemory(failure.message) || MemoryRunsShort())
                throw std::bad_alloc();
            module.reason = "cannot load '" + path + "': " + failure.message;
            return module;
        }
        void* proc = ModuleExport(handle, kGisModuleEntryName);
        if (proc == nullptr) {
            module.reason = "'" + path + "' has no entry " + kGisModuleEntryName;
            return module;
        }
        module.entry = reinterpret_cast<EntryProc>(proc)();
        if (module.entry->setOutOfMemoryEnd != nullptr) module.entry->setOutOfMemoryEnd(&EndOutOfMemory);
        return module;
    }();
    return loaded;
}

// DXF needs an output file; a --crs given with it (which DXF has no place
// for) is still checked where GDAL is there to read it.
GisOptionCheck CheckDxfOptions(GisFormat format, const std::string& path, const std::string& crs)
{
    if (path.empty()) return {GisOptionFault::NoFile, {}};
    if (crs.empty() || Module().entry == nullptr) return {};
    return Module().entry->checkOptions(format, path, crs);
}

std::unique_ptr<GisWriter> CreateDxf(GisFormat /*format*/, const std::string& path,
                                     const std::string& /*crs*/, RecordColumns columns)
{
    return CreateDxfWriter(path, columns.codes);
}

constexpr GisModuleEntry kDxfWriters{CheckDxfOptions, CreateDxf, nullptr, nullptr, nullptr};

std::string FormatOption(GisFormat format)
{
    return std::string("--format ") + GisFormatName(format);
}

}  // namespace

const GisModuleEntry& GisWriters(GisFormat format)
{
    if (format == GisFormat::Dxf) return kDxfWriters;
    const LoadedGisModule& module = Module();
    if (module.entry == nullptr) throw Failure{module.kind, FormatOption(format) + ": " + module.reason};
    return *module.entry;
}

std::string PrjTextOf(const std::string& crs, std::string& reason)
{
    const LoadedGisModule& module = Module();
    if (module.entry == nullptr || module.entry->crsAsEsriWkt == nullptr) {
        reason = module.entry == nullptr ? module.reason : "the GIS module cannot write ESRI WKT";
        return {};
    }
    std::string wkt;
    const GisOptionCheck check = module.entry->crsAsEsriWkt(crs, wkt);
    if (check.fault != GisOptionFault::None)
        throw Failure{ErrorKind::Usage, GisOptionsError(GisFormat::Gpkg, crs, check)};
    return wkt;
}

std::unique_ptr<PointScale> PointScaleOf(const std::string& crs, std::string& reason)
{
    const LoadedGisModule& module = Module();
    if (module.entry == nullptr || module.entry->createPointScale == nullptr) {
        reason = module.entry == nullptr ? module.reason : "the GIS module has no PROJ";
        return nullptr;
    }
    GisOptionCheck check;
    std::unique_ptr<PointScale> scale = module.entry->createPointScale(crs, check);
    if (check.fault != GisOptionFault::None)
        throw Failure{ErrorKind::Usage, GisOptionsError(GisFormat::Gpkg, crs, check)};
    return scale;
}

std::string GisOptionsError(GisFormat format, const std::string& crs, const GisOptionCheck& check)
{
    const std::string display = GisFormatDisplayName(format);
    switch (check.fault) {
    case GisOptionFault::None: return {};
    case GisOptionFault::Unavailable: return FormatOption(format) + ": " + check.reason;
    case GisOptionFault::NoFile:
        // A GeoPackage is a database that cannot be streamed; the others
        // are spooled and copied out.
        return FormatOption(format) + " needs -o FILE" +
               (format == GisFormat::Gpkg ? "" : " (-o - writes it to the standard output)");
    case GisOptionFault::NeedsCrs:
        return FormatOption(format) + " needs --crs CRS: " + display +
               " coordinates are WGS 84 longitude and latitude, and the points can only be"
               " transformed to them from their own coordinate system (e.g. --crs EPSG:25833)";
    case GisOptionFault::UnreadableCrs:
        // A bare number is most often an EPSG code without its authority.
        if (!crs.empty() && crs.find_first_not_of("0123456789") == std::string::npos)
            return "--crs '" + crs + "' is not a coordinate system GDAL reads (did you mean 'EPSG:" +
                   crs + "'?)";
        return "--crs '" + crs + "' is not a coordinate system GDAL reads: " + check.reason;
    case GisOptionFault::NoLonLatTransform: break;
    }
    return "--crs '" + crs + "' cannot be transformed to WGS 84 for " + display + ": " +
           check.reason;
}

std::string GisCrsNote(GisFormat format, const std::string& path, const std::string& crs)
{
    if (IsLonLatFormat(format)) return {};
    if (format == GisFormat::Dxf && !crs.empty())
        return "note: DXF has no place for a coordinate system; the coordinates in '" + path +
               "' are in " + crs + " as given";
    if (!crs.empty()) return {};
    return "note: '" + path +
           "' has no coordinate system (local coordinates); give one with --crs";
}

}  // namespace r326
