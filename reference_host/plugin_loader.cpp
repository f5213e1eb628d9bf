/*
 * Works out the path of a plug-in module, opens it and resolves its import entry point, turning
 * each failure into a Failure that names the path.
 */
#include "reference_host/plugin_loader.h"

#include <sys/stat.h>

#include "reference_host/build_config.h"
#include "reference_host/dynamic_module.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// False for a missing path and for a folder.
bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string ModuleBesideOrInstalled(const char* fileName)
{
    const std::string beside = ExecutableFolder() + "/" + fileName;
    if (IsFile(beside)) return beside;
    // Returned without a check: if the file is absent here too, opening it is what fails.
    return ExecutableFolder() + "/" + kInstalledPluginFolder + "/" + fileName;
}

std::string DefaultPluginPath()
{
    return ModuleBesideOrInstalled(PluginModuleFileName());
}

std::string PluginPathOf(const std::string& option)
{
#if defined(_WIN32)
    // A colon counts as a folder, so "C:my.dll" stays as it is.
    const bool hasFolder = option.find_first_of("/\\:") != std::string::npos;
    return hasFolder ? option : ".\\" + option;
#else
    const bool hasFolder = option.find('/') != std::string::npos;
    return hasFolder ? option : "./" + option;
#endif
}

LoadedPlugin LoadPlugin(const std::string& path)
{
    void* module = nullptr;
    try {
        module = OpenModule(path);
    } catch (const Failure& failure) {
        // Keeps the kind of the failure and only puts the path before its message.
        throw Failure{failure.kind, "cannot load plug-in '" + path + "': " + failure.message};
    }
    void* entry = ModuleExport(module, kInsertRecsFromTxtName);
    if (entry == nullptr) {
        // The handle would be lost with the throw, so the module is closed first.
        CloseModule(module);
        throw Failure{ErrorKind::Internal, "cannot load plug-in '" + path + "': no entry point " +
                                         kInsertRecsFromTxtName};
    }
    LoadedPlugin plugin;
    plugin.module = module;
    plugin.insertRecsFromTxt = reinterpret_cast<InsertRecsFromTxtProc>(entry);
    return plugin;
}

}  // namespace r326
