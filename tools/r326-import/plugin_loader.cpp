/*
 * Opens a module and looks up its entry point by name, handing both back together.
 */
#include "plugin_loader.h"

#include "dynamic_module.h"

namespace r326 {

std::string DefaultPluginPath()
{
    return ExecutableFolder() + "/" + PluginModuleFileName();
}

bool LoadPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error)
{
    void* module = OpenModule(path, error);
    if (module == nullptr) return false;
    void* entry = ModuleExport(module, kInsertRecsFromTxtName);
    if (entry == nullptr) {
        error = std::string("no entry point ") + kInsertRecsFromTxtName;
        CloseModule(module);
        return false;
    }
    // Set only after both steps succeeded, so a failed load leaves the caller's struct as it was.
    plugin.module = module;
    plugin.insertRecsFromTxt = reinterpret_cast<InsertRecsFromTxtProc>(entry);
    return true;
}

}  // namespace r326
