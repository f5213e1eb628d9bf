#include "reference_host/output_paths.h"

#include <sys/stat.h>

#if defined(_WIN32)
#  include <stdlib.h>
#  include <string.h>
#endif

#include <string>
#include <vector>

#include "reading/download_file.h"
#include "text/error_kind.h"
#include "text/pending_output.h"

namespace r326 {

namespace {

constexpr int kStandardInput = 0;

// A path of the command line and the option that gave it.
struct NamedPath {
    std::string option;
    std::string path;
};

// Whether `info` is the same regular file as `other`. Windows has no inode
// numbers: there only equal paths are the same file.
bool SameRegularFile(const struct stat& info, const struct stat& other)
{
#if defined(_WIN32)
    (void)info;
    (void)other;
    return false;
#else
    return S_ISREG(info.st_mode) && S_ISREG(other.st_mode) && info.st_dev == other.st_dev &&
           info.st_ino == other.st_ino;
#endif
}

#if !defined(_WIN32)
// The folder that holds `path` (".": the current one) and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    std::size_t split = path.size();
    while (split > 0 && path[split - 1] != '/') --split;
    folder = split == 0 ? "." : path.substr(0, split);
    name = path.substr(split);
}
#endif

// Whether two outputs would end in the same file: the same path, the same
// existing file, or the same name in the same folder (on Windows: the same
// full path, letter case aside).
bool SameOutput(const std::string& a, const std::string& b)
{
    if (a == b) return true;
#if defined(_WIN32)
    char fullA[_MAX_PATH];
    char fullB[_MAX_PATH];
    return _fullpath(fullA, a.c_str(), sizeof fullA) != nullptr &&
           _fullpath(fullB, b.c_str(), sizeof fullB) != nullptr && _stricmp(fullA, fullB) == 0;
#else
    struct stat infoA;
    struct stat infoB;
    if (stat(a.c_str(), &infoA) == 0 && stat(b.c_str(), &infoB) == 0 && SameRegularFile(infoA, infoB))
        return true;
    std::string folderA, nameA, folderB, nameB;
    SplitPath(a, folderA, nameA);
    SplitPath(b, folderB, nameB);
    if (nameA != nameB) return false;
    return stat(folderA.c_str(), &infoA) == 0 && stat(folderB.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
#endif
}

// The file an input is, following links; false when there is none.
bool InputFile(const std::string& path, struct stat& info)
{
    if (path == "-") return fstat(kStandardInput, &info) == 0;
    return stat(path.c_str(), &info) == 0;
}

std::string Describe(const NamedPath& named)
{
    return named.option + " '" + named.path + "'";
}

}  // namespace

void CheckOutputPaths(const Options& options)
{
    std::vector<NamedPath> outputs;
    if (!options.check)
        outputs.push_back({"-o", options.outputPath.empty() ? "-" : options.outputPath});
    if (!options.stationReportPath.empty())
        outputs.push_back({"--station-report", options.stationReportPath});
    if (!options.plotPath.empty()) outputs.push_back({"--plot", options.plotPath});
    if (!options.reportPath.empty()) outputs.push_back({"--report", options.reportPath});
    if (!options.residualsPath.empty()) outputs.push_back({"--residuals", options.residualsPath});

    std::vector<NamedPath> inputs{{"the download", options.file}};
    for (const std::string& path : options.stationFiles) inputs.push_back({"--stations", path});
    for (const std::string& path : options.controlFiles) inputs.push_back({"--control", path});

    if (options.format == OutputFormat::Gis && options.gisFormat == GisFormat::Gpkg &&
        options.outputPath == "-")
        throw Failure{ErrorKind::Usage,
                      "--format gpkg needs a file: a GeoPackage cannot go to the standard output"};

    const NamedPath* onStandardOutput = nullptr;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& output = outputs[i];
        if (output.path == "-") {
            if (onStandardOutput != nullptr)
                throw Failure{ErrorKind::Usage,
                              "only one output can go to the standard output: " +
                                  (onStandardOutput->option == "-o" && options.outputPath.empty()
                                       ? std::string("the records (no -o)")
                                       : onStandardOutput->option) +
                                  " and " + output.option};
            onStandardOutput = &output;
            continue;
        }
        if (IsDirectOutput(output.path)) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (outputs[j].path != "-" && SameOutput(outputs[j].path, output.path))
                throw Failure{ErrorKind::Usage, outputs[j].option + " and " + output.option +
                                                    " name the same file '" + output.path + "'"};
        struct stat outputInfo;
        if (stat(output.path.c_str(), &outputInfo) != 0) continue;
        for (const NamedPath& input : inputs) {
            struct stat inputInfo;
            if (InputFile(input.path, inputInfo) && SameRegularFile(outputInfo, inputInfo))
                throw Failure{ErrorKind::Usage, Describe(output) + " is " +
                                                    (input.path == "-" ? std::string(kStandardInputName)
                                                                       : Describe(input)) +
                                                    ": an output never replaces an input"};
        }
#if defined(_WIN32)
        for (const NamedPath& input : inputs)
            if (input.path != "-" && SameOutput(input.path, output.path))
                throw Failure{ErrorKind::Usage,
                              Describe(output) + " is " + Describe(input) + ": an output never replaces an input"};
#endif
    }
}

}  // namespace r326
