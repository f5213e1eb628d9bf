/*
 * Loads the plug-in at run time and looks up its exports, with one set of functions for Windows
 * and one for systems with dlopen. Modules travel as void* so that callers need no platform
 * header. A module that cannot be loaded ends in a Failure with the system's reason, while an
 * export that is not found comes back as null.
 */
#include "reference_host/dynamic_module.h"

#include "text/error_kind.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

namespace r326 {

#if defined(_WIN32)

const char* PluginModuleFileName()
{
    return "r326_quorvane.dll";
}

std::string ExecutableFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path, length);
    const std::size_t slash = self.find_last_of("\\/");
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

void* OpenModule(const std::string& path)
{
    // LoadLibrary looks for a relative path along the DLL search path: the
    // full path names the one file.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more means the buffer was too small and holds no usable path, so the
    // path is then tried as given.
    const std::string file = length > 0 && length < MAX_PATH ? std::string(full, length) : path;
    HMODULE module = LoadLibraryA(file.c_str());
    if (module == nullptr) {
        // Read at once, before another system call can overwrite it.
        const DWORD code = GetLastError();
        char message[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       message, sizeof message, nullptr);
        std::string reason = message;
        // System messages end in a line break, which would split the caller's line.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
            reason.pop_back();
        if (reason.empty()) reason = "error " + std::to_string(code);
        throw Failure{ErrorKind::Internal, reason};
    }
    return reinterpret_cast<void*>(module);
}

void* ModuleExport(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module)
{
    // Function addresses from ModuleExport must not be used once the module is unloaded.
    FreeLibrary(static_cast<HMODULE>(module));
}

#else

const char* PluginModuleFileName()
{
    return "r326_quorvane.so";
}

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string self(path, static_cast<std::size_t>(length));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

void* OpenModule(const std::string& path)
{
    // RTLD_NOW resolves every function here, so a missing symbol fails the load instead of a later
    // call; RTLD_LOCAL keeps the module's symbols from libraries loaded afterwards.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) throw Failure{ErrorKind::Internal, dlerror()};
    return module;
}

void* ModuleExport(void* module, const char* name)
{
    return dlsym(module, name);
}

void CloseModule(void* module)
{
    dlclose(module);
}

#endif

}  // namespace r326
