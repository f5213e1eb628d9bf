// import_only [--plugin PATH] FILE: a process that only imports. It loads the
// plug-in by its exported name as the reference host does, imports FILE
// (opened in binary mode, handed over unchanged) into a grid that keeps
// nothing, and prints the records handed over and the seconds the import
// call took, "RECORDS SECONDS", on stdout. The whole-process baseline of the
// reference host.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/null_grid.h"
#include "reference_host/plugin_loader.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// The value handed to SetHCurCdp, as the reference host hands it.
constexpr std::uint32_t kCdp = 1;

int Usage()
{
    std::fprintf(stderr, "usage: import_only [--plugin PATH] FILE\n");
    return EXIT_FAILURE;
}

}  // namespace

int ImportOnly(int argc, char** argv)
{
    std::string pluginPath = DefaultPluginPath();
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--plugin") == 0) {
        pluginPath = argv[2];
        next = 3;
    }
    if (argc != next + 1) return Usage();
    const char* file = argv[next];

    LoadedPlugin plugin;
    try {
        plugin = LoadPlugin(pluginPath);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "import_only: %s\n", failure.message.c_str());
        return EXIT_FAILURE;
    }
    std::ifstream stream(file, std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        std::fprintf(stderr, "import_only: cannot open '%s'\n", file);
        return EXIT_FAILURE;
    }
    NullGrid grid;
    const auto start = std::chrono::steady_clock::now();
    plugin.insertRecsFromTxt(kCdp, grid, stream, std::string(), false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (stream.bad()) {
        std::fprintf(stderr, "import_only: error reading '%s'\n", file);
        return EXIT_FAILURE;
    }
    std::printf("%zu %.9f\n", grid.Records(), took.count());
    return EXIT_SUCCESS;
}

}  // namespace r326

int main(int argc, char** argv)
{
    return r326::ImportOnly(argc, argv);
}
