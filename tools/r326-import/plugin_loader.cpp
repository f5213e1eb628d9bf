#include "plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

const char* PluginFileName()
{
    return "r326_quorvane.so";
}

std::string DefaultPluginPath(const char* argv0)
{
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = length > 0 ? std::string(exe, static_cast<std::size_t>(length)) : argv0;
    const std::size_t slash = self.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
    return folder + "/" + PluginFileName();
}

bool LoadPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = dlerror();
        return false;
    }
    void* entry = dlsym(module, kInsertRecsFromTxtName);
    if (entry == nullptr) {
        error = std::string("no entry point ") + kInsertRecsFromTxtName;
        dlclose(module);
        return false;
    }
    plugin.module = module;
    plugin.insertRecsFromTxt = reinterpret_cast<InsertRecsFromTxtProc>(entry);
    return true;
}
