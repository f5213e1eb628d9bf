#include "reference_host/gis_loader.h"

#include "reference_host/dynamic_module.h"
#include "reference_host/plugin_loader.h"
#include "text/error_kind.h"
#include "writers/gis/gis_module.h"

namespace r326 {

namespace {

#if defined(_WIN32)
constexpr const char* kGisModuleFileName = "r326_gis.dll";
#else
constexpr const char* kGisModuleFileName = "r326_gis.so";
#endif

using EntryProc = const GisModuleEntry* (*)();

// The module's functions, or nullptr when this build has none. Loaded once;
// the module stays for the life of the process.
const GisModuleEntry* Module()
{
    static const GisModuleEntry* const entry = []() -> const GisModuleEntry* {
        std::string error;
        void* module = OpenModule(ModuleBesideOrInstalled(kGisModuleFileName), error);
        if (module == nullptr) return nullptr;
        void* proc = ModuleExport(module, kGisModuleEntryName);
        return proc ? reinterpret_cast<EntryProc>(proc)() : nullptr;
    }();
    return entry;
}

std::string NoGisFormats(GisFormat format)
{
    return std::string("--format ") + GisFormatName(format) + ": this build has no GIS formats";
}

}  // namespace

std::string CheckGisOutput(GisFormat format, const std::string& path, const std::string& crs)
{
    const GisModuleEntry* module = Module();
    return module ? module->checkOptions(format, path, crs) : NoGisFormats(format);
}

std::unique_ptr<GisWriter> CreateGisOutput(GisFormat format, const std::string& path,
                                           const std::string& crs)
{
    const GisModuleEntry* module = Module();
    if (module == nullptr) throw Failure{ErrorKind::Usage, NoGisFormats(format)};
    return module->createWriter(format, path, crs);
}

}  // namespace r326
