#pragma once
// Loads the plug-in module at run time and resolves its import entry point
// by its exported name, as the host application does.

#include <string>

#include "import/r326_quorvane.h"

namespace r326 {

// The exported import entry point, as the host calls it.
using InsertRecsFromTxtProc = decltype(&InsertRecsFromTxt);

// Exported name of the import entry point.
inline constexpr const char* kInsertRecsFromTxtName = "_InsertRecsFromTxt";

struct LoadedPlugin {
    void* module = nullptr;
    InsertRecsFromTxtProc insertRecsFromTxt = nullptr;
};

// The module `fileName` beside the running executable (a build folder, or
// the Windows layout) if there is one, else the installed one at its place
// relative to the executable.
std::string ModuleBesideOrInstalled(const char* fileName);

// The plug-in module, found as ModuleBesideOrInstalled finds it.
std::string DefaultPluginPath();

// The path `option` names as a path, never as a name for the system's
// search: one without a folder is taken in the current folder
// ("myplug.so" is "./myplug.so").
std::string PluginPathOf(const std::string& option);

// Loads `path` and resolves "_InsertRecsFromTxt". Throws Failure (exit 70)
// naming the path and the reason when it cannot. The module stays loaded
// for the life of the process.
LoadedPlugin LoadPlugin(const std::string& path);

}  // namespace r326
