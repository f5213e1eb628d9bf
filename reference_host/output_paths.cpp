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
#include "writers/csv_writer.h"

namespace r326 {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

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

// The file the standard output is; false when it is closed.
bool StandardOutputFile(struct stat& info)
{
    return fstat(kStandardOutput, &info) == 0;
}

// Whether `info` and `other` are one stream: the same FIFO, socket or
// character device, which two readers or two writers would share byte by
// byte.
bool SameStream(const struct stat& info, const struct stat& other)
{
#if defined(_WIN32)
    (void)info;
    (void)other;
    return false;
#else
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && info.st_dev == other.st_dev &&
           info.st_ino == other.st_ino;
#endif
}

std::string Describe(const NamedPath& named)
{
    return named.path == "-" ? named.option + " " + kStandardInputName
                             : named.option + " '" + named.path + "'";
}

// Every output of the command line, the column types beside a CSV file
// too.
std::vector<NamedPath> OutputsOf(const Options& options)
{
    std::vector<NamedPath> outputs;
    if (!options.check)
        outputs.push_back({"-o", options.outputPath.empty() ? "-" : options.outputPath});
    if (!options.check && options.format == OutputFormat::Csv && options.WritesToFile()) {
        const std::string csvt = CsvtPathOf(options.outputPath);
        if (!csvt.empty()) outputs.push_back({"the column types of -o", csvt});
    }
    const std::string prj = CsvPrjPathOf(options);
    if (!prj.empty()) outputs.push_back({"the coordinate system of -o", prj});
    if (!options.stationReportPath.empty())
        outputs.push_back({"--station-report", options.stationReportPath});
    if (!options.plotPath.empty()) outputs.push_back({"--plot", options.plotPath});
    if (!options.reportPath.empty()) outputs.push_back({"--report", options.reportPath});
    if (!options.residualsPath.empty()) outputs.push_back({"--residuals", options.residualsPath});
    return outputs;
}

std::vector<NamedPath> InputsOf(const Options& options)
{
    std::vector<NamedPath> inputs;
    for (const std::string& path : options.files) inputs.push_back({"the download", path});
    for (const std::string& path : options.stationFiles) inputs.push_back({"--stations", path});
    for (const std::string& path : options.controlFiles) inputs.push_back({"--control", path});
    if (!options.fitToPath.empty()) inputs.push_back({"--fit-to", options.fitToPath});
    return inputs;
}

// An input stream (standard input, a FIFO, a terminal) read twice would
// give each reader part of it: refused. A file may be named twice.
void CheckInputStreams(const std::vector<NamedPath>& inputs)
{
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        struct stat info;
        if (IsNullDevice(inputs[i].path) || !InputFile(inputs[i].path, info)) continue;
        for (std::size_t j = 0; j < i; ++j) {
            struct stat earlier;
            const bool same = inputs[i].path == "-" && inputs[j].path == "-";
            if (same || (!IsNullDevice(inputs[j].path) && InputFile(inputs[j].path, earlier) &&
                         SameStream(info, earlier)))
                throw Failure{ErrorKind::Usage, Describe(inputs[j]) + " and " + Describe(inputs[i]) +
                                                    " are one input stream: it can be read once"};
        }
    }
}

// A download named twice would import its observations twice: the same
// path, or the same file under another name, is refused. (The standard
// input twice is one input stream, above.)
void CheckDownloadsOnce(const std::vector<std::string>& files)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i] == "-" || IsNullDevice(files[i])) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (files[j] != "-" && SameOutput(files[j], files[i]))
                throw Failure{ErrorKind::Usage, "the download '" + files[i] +
                                                    "' is named twice: each download is imported once"};
    }
}

// The error for an output that is the input `input`.
Failure OutputIsInput(const std::string& output, const NamedPath& input)
{
    return Failure{ErrorKind::Usage, output + " is " +
                                         (input.path == "-" ? std::string(kStandardInputName)
                                                            : Describe(input)) +
                                         ": an output never replaces an input"};
}

// The standard output, when an output goes there, is neither an input nor
// another output's file (`1<>in.txt`, `>> in.txt`, `> out.csv -o out.csv`).
void CheckStandardOutput(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs)
{
    struct stat out;
    if (!StandardOutputFile(out) || !S_ISREG(out.st_mode)) return;
    for (const NamedPath& input : inputs) {
        struct stat info;
        if (InputFile(input.path, info) && SameRegularFile(out, info))
            throw OutputIsInput("the standard output", input);
    }
    for (const NamedPath& output : outputs) {
        struct stat info;
        if (!IsStandardOutputPath(output.path) && stat(output.path.c_str(), &info) == 0 &&
            SameRegularFile(out, info))
            throw Failure{ErrorKind::Usage, "the standard output and " + output.option +
                                                " are the same file '" + output.path + "'"};
    }
}

// The option that writes the standard output, in words.
std::string StandardOutputUser(const NamedPath& output, const Options& options)
{
    return output.option == "-o" && options.outputPath.empty() ? "the records (no -o)" : output.option;
}

}  // namespace

void CheckOutputPaths(const Options& options)
{
    const std::vector<NamedPath> outputs = OutputsOf(options);
    const std::vector<NamedPath> inputs = InputsOf(options);

    if (options.format == OutputFormat::Gis && options.gisFormat == GisFormat::Gpkg &&
        !options.outputPath.empty() && IsStandardOutputPath(options.outputPath))
        throw Failure{ErrorKind::Usage,
                      "--format gpkg needs a file: a GeoPackage cannot go to the standard output"};
    CheckInputStreams(inputs);
    CheckDownloadsOnce(options.files);

    const NamedPath* onStandardOutput = nullptr;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedPath& output = outputs[i];
        if (IsNullDevice(output.path)) continue;
        if (IsStandardOutputPath(output.path)) {
            if (onStandardOutput != nullptr)
                throw Failure{ErrorKind::Usage, "only one output can go to the standard output: " +
                                                    StandardOutputUser(*onStandardOutput, options) +
                                                    " and " + output.option};
            onStandardOutput = &output;
            continue;
        }
        struct stat outputInfo;
        const bool exists = stat(output.path.c_str(), &outputInfo) == 0;
        for (std::size_t j = 0; j < i; ++j) {
            struct stat earlier;
            const NamedPath& other = outputs[j];
            if (IsNullDevice(other.path) || IsStandardOutputPath(other.path)) continue;
            const bool sameStream = exists && stat(other.path.c_str(), &earlier) == 0 &&
                                    SameStream(outputInfo, earlier);
            if (sameStream || SameOutput(other.path, output.path))
                throw Failure{ErrorKind::Usage, other.option + " and " + output.option +
                                                    " name the same " +
                                                    (sameStream ? "stream" : "file") + " '" +
                                                    output.path + "'"};
        }
        if (!exists) continue;
        for (const NamedPath& input : inputs) {
            struct stat inputInfo;
            if (InputFile(input.path, inputInfo) && SameRegularFile(outputInfo, inputInfo))
                throw OutputIsInput(Describe(output), input);
        }
#if defined(_WIN32)
        for (const NamedPath& input : inputs)
            if (input.path != "-" && SameOutput(input.path, output.path))
                throw OutputIsInput(Describe(output), input);
#endif
    }
    if (onStandardOutput != nullptr) CheckStandardOutput(outputs, inputs);
}

std::string CsvPrjPathOf(const Options& options)
{
    if (options.check || options.crs.empty() || options.format != OutputFormat::Csv ||
        !options.WritesToFile())
        return {};
    return PrjPathOf(options.outputPath);
}

}  // namespace r326
