// The whole run, in-process, on one thread and on more (the host's reading
// of the download and the survey with the writers each on a thread of their
// own, and with three the CSV rows on another): the same exit code, the same messages in the same
// order, the same output bytes, over downloads whose findings, codes and
// lines the host's reading must keep in step with the plug-in.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reference_host/exit_status.h"
#include "reference_host/run.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

const std::string kFixtures = R326_FIXTURES_DIR;

std::string Scratch(const std::string& name)
{
    return testing::TempDir() + "threads_run_test_" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// `points` point blocks with a station every 25, with LF or CR LF line
// ends: codes the code list has and has not, blocks without a code line,
// unreadable numbers and overlong codes here and there, and a header.
std::string Download(int points, const std::string& end, const std::string& job)
{
    const auto line = [&end](const std::string& text) { return text + end; };
    std::string text = line("JOB:" + job) + line("DAT:25-12-2026");
    for (int i = 0; i < points; ++i) {
        if (i % 25 == 0)
            text += line("STA:") + line("    S" + std::to_string(i / 25)) + line("STC:AB") +
                    line("INH:1.5");
        text += line("PPT:") + line("    P" + std::to_string(i));
        if (i % 9 != 0)
            text += line(i % 4 == 0   ? "PPC:TRE"
                         : i % 17 == 0 ? "PPC:" + std::string(120, 'K')
                                       : "PPC:TREE");
        text += line("PPH:1.3") + line("RTH:" + std::to_string(i % 400) + ".25") +
                line(i % 31 == 0 ? "RTV:x" : "RTV:99.5") + line("RTD:" + std::to_string(5 + i % 40));
    }
    return text;
}

struct RunCase {
    const char* name;
    std::vector<std::string> downloads;  // texts, written to files
    bool strict;
    std::uint32_t limit;  // 0: no --limit
};
R326_PRINT_ROW_BY_NAME(RunCase)

struct RunResult {
    int exit = 0;
    std::string messages;
    std::string output;
};

RunResult RunJob(const RunCase& c, unsigned threads)
{
    const std::string stem = Scratch(std::string(c.name) + "_" + std::to_string(threads));
    Options options;
    for (std::size_t i = 0; i < c.downloads.size(); ++i) {
        options.files.push_back(stem + "_" + std::to_string(i) + ".txt");
        WriteFile(options.files.back(), c.downloads[i]);
    }
    options.stationOptions = {"S0=1000,2000,100,0"};
    options.codeListPath = kFixtures + "/codes.csv";
    options.format = OutputFormat::Csv;
    options.outputPath = stem + ".csv";
    options.force = true;
    options.strict = c.strict;
    options.bounded = c.limit > 0;
    options.limit = c.limit;
    options.threads = threads;
    options.pluginPath = R326_MODULE_PATH;
    RunResult result;
    testing::internal::CaptureStderr();
    result.exit = RunImport(options);
    result.messages = testing::internal::GetCapturedStderr();
    // The file names differ by the thread count only.
    for (std::string::size_type at; (at = result.messages.find(stem)) != std::string::npos;)
        result.messages.replace(at, stem.size(), "STEM");
    result.output = ReadFile(options.outputPath);
    return result;
}

const RunCase kRunCases[] = {
    // name, downloads, strict, limit
    {"OneDownload", {Download(3000, "\r\n", "ONE")}, false, 0},
    {"LfLineEnds", {Download(2000, "\n", "LF")}, false, 0},
    {"Strict", {Download(500, "\r\n", "STRICT")}, true, 0},
    {"TwoDownloads", {Download(1200, "\r\n", "DAY1"), Download(900, "\n", "DAY2")}, false, 0},
    {"LimitInTheFirst", {Download(1200, "\r\n", "DAY1"), Download(900, "\r\n", "DAY2")}, false, 5001},
    {"LimitInTheSecond", {Download(1200, "\r\n", "DAY1"), Download(900, "\r\n", "DAY2")}, false, 12001},
    {"CutShort", {Download(700, "\r\n", "CUT") + "PPT:\r\n    LAST\r\nPPC:TRE"}, false, 0},
};

class ThreadsRun : public testing::TestWithParam<RunCase> {};

TEST_P(ThreadsRun, DefaultThreadsGiveWhatOneThreadGives)
{
    const RunResult one = RunJob(GetParam(), 1);
    for (const unsigned threads : {2u, 3u}) {
        const RunResult more = RunJob(GetParam(), threads);
        EXPECT_EQ(more.exit, one.exit) << threads;
        EXPECT_EQ(more.messages, one.messages) << threads;
        EXPECT_EQ(more.output, one.output) << threads;
    }
    // The download's own findings and the code list's are among them.
    EXPECT_NE(one.messages.find("warning: point 'P"), std::string::npos);
    EXPECT_NE(one.messages.find("is not in the code list"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ThreadsRun, testing::ValuesIn(kRunCases), CaseName());

}  // namespace

}  // namespace r326
