#pragma once
// Loading a plug-in module at run time and resolving its exports by name:
// dlopen/dlsym on Linux, LoadLibrary/GetProcAddress on Windows.

#include <string>

namespace r326 {

// File name of the plug-in module on this platform: "r326_quorvane.so" or
// "r326_quorvane.dll".
const char* PluginModuleFileName();

// The folder of the running executable, without a trailing separator.
std::string ExecutableFolder();

// Loads the module at `path` (a relative path from the current folder,
// never searched for); never nullptr. When the system cannot load it,
// throws Failure (Internal) whose message is the system's reason alone:
// the caller names what it was loading ("cannot load plug-in 'PATH': ").
void* OpenModule(const std::string& path);

// The address of the export `name` of `module`, or nullptr.
void* ModuleExport(void* module, const char* name);

void CloseModule(void* module);

}  // namespace r326
