#pragma once
// Loads the plug-in module at run time and resolves its import entry point
// by its exported name, as the host application does.

#include <string>

#include "r326_quorvane.h"

namespace r326 {

// The exported import entry point, as the host calls it.
using InsertRecsFromTxtProc = decltype(&InsertRecsFromTxt);

// Exported name of the import entry point.
inline constexpr const char* kInsertRecsFromTxtName = "_InsertRecsFromTxt";

struct LoadedPlugin {
    void* module = nullptr;
    InsertRecsFromTxtProc insertRecsFromTxt = nullptr;
};

// The plug-in module beside the running executable.
std::string DefaultPluginPath();

// Loads `path` and resolves "_InsertRecsFromTxt". On failure returns false
// and puts the reason in `error`. The module stays loaded for the life of
// the process.
bool LoadPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error);

}  // namespace r326
