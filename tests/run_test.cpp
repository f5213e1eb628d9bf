// The whole run as a library function: each way it fails, in-process, with
// its exit code, its one line on stderr, and no output left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "reference_host/exit_status.h"
#include "reference_host/run.h"
#include "reference_host/run_settings.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

const std::string kExamples = R326_EXAMPLES_DIR;
const std::string kFixtures = R326_FIXTURES_DIR;

// A scratch path of this test's own.
std::string Scratch(const std::string& name) { return testing::TempDir() + "run_test_" + name; }

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The options of one failing run, built from the case's fields.
struct RunCase {
    const char* name;
    std::string file;        // the download
    std::string output;      // -o; empty: standard output
    std::string control;     // --control; empty: none
    std::string plugin;      // --plugin; empty: the built plug-in
    OutputFormat format;
    int exitCode;
    const char* message;     // the start of stderr's line, after "r326-import: "
};
R326_PRINT_ROW_BY_NAME(RunCase)

const RunCase kRunCases[] = {
    {"MissingDownload", "no-such-download.txt", "", "", "", OutputFormat::Csv, 66,
     "cannot open 'no-such-download.txt'"},
    {"DownloadIsAFolder", kExamples, "", "", "", OutputFormat::Csv, 66, "cannot open '"},
    {"NoPointBlocks", kFixtures + "/empty.txt", "", "", "", OutputFormat::Csv, 65, "'"},
    {"BadControlFile", kExamples + "/small.txt", "", kFixtures + "/bad_stations.csv", "",
     OutputFormat::Csv, 65, "'"},
    {"PluginCannotBeLoaded", kExamples + "/small.txt", "", "", "/no/such/plugin.so",
     OutputFormat::Csv, 70, "cannot load plug-in '/no/such/plugin.so'"},
    {"GisWithoutOutputFile", kExamples + "/small.txt", "", "", "", OutputFormat::Gis, 64,
     "--format gpkg"},
};

class RunFailureTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunFailureTest, EndsInOneLineWithItsExitCode)
{
    const RunCase& c = GetParam();
    Options options;
    options.file = c.file;
    options.format = c.format;
    options.outputPath = c.output;
    options.pluginPath = c.plugin.empty() ? R326_MODULE_PATH : c.plugin;
    if (!c.control.empty()) options.controlFiles.push_back(c.control);

    testing::internal::CaptureStderr();
    const int exitCode = RunImport(options);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(exitCode, c.exitCode) << err;
    EXPECT_EQ(err.rfind(std::string("r326-import: ") + c.message, 0), 0u) << err;
    const std::size_t lines = exitCode == kExitUsage ? 2 : 1;  // usage errors point to --help
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), lines) << err;
}

INSTANTIATE_TEST_SUITE_P(Run, RunFailureTest, testing::ValuesIn(kRunCases), CaseName());

TEST(Run, AnExistingOutputIsRefusedAndKept)
{
    const std::string output = Scratch("existing.csv");
    WriteFile(output, "earlier\n");
    Options options;
    options.file = kExamples + "/small.txt";
    options.format = OutputFormat::Csv;
    options.outputPath = output;
    options.pluginPath = R326_MODULE_PATH;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitCannotCreate);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "r326-import: '" + output + "' exists; use --force to replace it\n");
    std::ifstream kept(output);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier\n");
    std::remove(output.c_str());
}

#if !defined(_WIN32)
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Reading /proc/self/mem from its start fails (nothing is mapped there)
// after the output is created.
TEST(Run, AFailedRunRemovesItsOutput)
{
    const std::string output = Scratch("unreadable.csv");
    std::remove(output.c_str());
    Options options;
    options.file = "/proc/self/mem";
    options.format = OutputFormat::Csv;
    options.outputPath = output;
    options.pluginPath = R326_MODULE_PATH;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitIoError);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("r326-import: error reading '/proc/self/mem': ", 0), 0u);
    EXPECT_FALSE(Exists(output));
}
#endif

// The traverse's records are the same bits on every build (no sight at
// exactly 100 gon, where the C libraries' cosines differ).
TEST(Run, WritesTheRecordsOfADownload)
{
    const std::string output = Scratch("traverse.jsonl");
    std::remove(output.c_str());
    Options options;
    options.file = kExamples + "/traverse.txt";
    options.format = OutputFormat::Jsonl;
    options.outputPath = output;
    options.pluginPath = R326_MODULE_PATH;
    options.quiet = true;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::ifstream got(output, std::ios::binary), expected(kExamples + "/traverse.expected.jsonl",
                                                          std::ios::binary);
    const std::string gotText((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
    const std::string expectedText((std::istreambuf_iterator<char>(expected)),
                                   std::istreambuf_iterator<char>());
    EXPECT_EQ(gotText, expectedText);
    std::remove(output.c_str());
}

// The height term the survey and the adjustment get: --refraction K
// brings the curvature term with it.
TEST(RunSettings, RefractionImpliesCurvatureInBoth)
{
    struct Row {
        bool curvature;
        bool refraction;
        double k;
        bool curved;         // expected in both
        double expectedK;    // expected in both
    };
    const Row rows[] = {
        {false, false, 0.0, false, 0.0},
        {true, false, 0.0, true, 0.0},
        {false, true, 0.13, true, 0.13},
        {true, true, 0.2, true, 0.2},
        {true, false, 0.13, true, 0.0},  // a K without --refraction is not used
    };
    for (const Row& row : rows) {
        Options options;
        options.curvature = row.curvature;
        options.refraction = row.refraction;
        options.refractionK = row.k;
        const RunSettings settings = SettingsOf(options, false);
        EXPECT_EQ(settings.survey.curvature, row.curved) << row.curvature << row.refraction;
        EXPECT_EQ(settings.adjustment.curvature, row.curved) << row.curvature << row.refraction;
        EXPECT_EQ(settings.survey.refraction, row.expectedK) << row.curvature << row.refraction;
        EXPECT_EQ(settings.adjustment.refraction, row.expectedK) << row.curvature << row.refraction;
    }
}

}  // namespace

}  // namespace r326
