// The whole run as a library function: each way it fails, in-process, with
// its exit code, its one line on stderr, and no output left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "reference_host/exit_status.h"
#include "reference_host/run.h"
#include "reference_host/run_report.h"
#include "reference_host/run_settings.h"
#include "reference_host/standard_streams.h"
#include "tests/case_name.h"

namespace r326 {

namespace {

// Checks the import from its outermost call inwards. RunImport runs on real files and is judged by
// its exit code, the captured stderr and the output file; Run is then called alone, with its
// messages kept in memory and its RunSummary compared; ReportOutcome gets summaries filled in by
// hand, so each ending is reached without a download. The last tests print each message kind
// through StderrMessages and compare the settings SettingsOf derives from the options. Tests that
// write use scratch files with names of their own, and each stderr capture starts before the call
// and is read back after it.
const std::string kExamples = R326_EXAMPLES_DIR;
const std::string kFixtures = R326_FIXTURES_DIR;

// A scratch path of this test's own.
std::string Scratch(const std::string& name) { return testing::TempDir() + "run_test_" + name; }

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the text is complete before a run looks at it. Binary mode keeps "\n" as one byte
    // on every platform.
    std::ofstream(path, std::ios::binary) << text;
}

// The options of one failing run, built from the case's fields.
struct RunCase {
    const char* name;
    std::string file;        // the download
    // The Gis row depends on this being empty: that format with no output file is the usage error
    // it expects, exit code 64.
    std::string output;      // -o; empty: standard output
    std::string control;     // --control; empty: none
    // The test body puts R326_MODULE_PATH in place of an empty value, so only the row about
    // loading names a path here.
    std::string plugin;      // --plugin; empty: the built plug-in
    OutputFormat format;
    int exitCode;
    // Compared as a prefix: a row that holds only "'" checks that a quoted text follows the
    // program's name, not which file or reason it gives.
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
    options.files = {c.file};
    options.format = c.format;
    options.outputPath = c.output;
    options.pluginPath = c.plugin.empty() ? R326_MODULE_PATH : c.plugin;
    // An empty name must not be pushed, since the list would then hold one control file with an
    // empty path instead of none.
    if (!c.control.empty()) options.controlFiles.push_back(c.control);

    testing::internal::CaptureStderr();
    const int exitCode = RunImport(options);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(exitCode, c.exitCode) << err;
    // Searching backwards from position 0 can match only at index 0, so this is a starts-with
    // test; any other text gives npos. The captured text is printed when it fails.
    EXPECT_EQ(err.rfind(std::string("r326-import: ") + c.message, 0), 0u) << err;
    const std::size_t lines = exitCode == kExitUsage ? 2 : 1;  // usage errors point to --help
    // Counting line ends also proves that the last line is ended: a message without its "\n" would
    // count as 0. std::count returns a signed number, hence the cast before comparing.
    EXPECT_EQ(static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')), lines) << err;
}

INSTANTIATE_TEST_SUITE_P(Run, RunFailureTest, testing::ValuesIn(kRunCases), CaseName());

TEST(Run, AnExistingOutputIsRefusedAndKept)
{
    const std::string output = Scratch("existing.csv");
    // The file must exist before the run, and its text differs from anything an import writes, so
    // the comparison at the end shows whether it was truncated or replaced.
    WriteFile(output, "earlier\n");
    Options options;
    options.files = {kExamples + "/small.txt"};
    options.format = OutputFormat::Csv;
    options.outputPath = output;
    options.pluginPath = R326_MODULE_PATH;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitCannotCreate);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "r326-import: '" + output + "' exists; use --force to replace it\n");
    std::ifstream kept(output);
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function named text.
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier\n");
    std::remove(output.c_str());
}

#if !defined(_WIN32)
// Tests by opening for reading, which creates nothing, so asking cannot itself leave the file
// behind.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Reading /proc/self/mem from its start fails (nothing is mapped there)
// after the output is created.
TEST(Run, AFailedRunRemovesItsOutput)
{
    const std::string output = Scratch("unreadable.csv");
    // A file left by an earlier, interrupted test would be refused as existing, and the run would
    // end before it reached the read that has to fail.
    std::remove(output.c_str());
    Options options;
    options.files = {"/proc/self/mem"};
    options.format = OutputFormat::Csv;
    options.outputPath = output;
    options.pluginPath = R326_MODULE_PATH;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitIoError);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("r326-import: error reading '/proc/self/mem': ", 0), 0u);
    // The output was created before the read failed, so its absence now means the run deleted it,
    // not that it never got that far.
    EXPECT_FALSE(Exists(output));
}
#endif

// The traverse's records are the same bits on every build (no sight at
// exactly 100 gon, where the C libraries' cosines differ).
TEST(Run, WritesTheRecordsOfADownload)
{
    const std::string output = Scratch("traverse.jsonl");
    // Without this a leftover file would end the run with kExitCannotCreate, as an existing output
    // is refused unless replacing it is asked for.
    std::remove(output.c_str());
    Options options;
    options.files = {kExamples + "/traverse.txt"};
    options.format = OutputFormat::Jsonl;
    options.outputPath = output;
    options.pluginPath = R326_MODULE_PATH;
    // Quiet drops the closing note with the record count, so a successful run is expected to leave
    // stderr entirely empty.
    options.quiet = true;

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImport(options), kExitOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Both files are opened in binary, so the comparison is of bytes and a difference in line ends
    // counts as a difference.
    std::ifstream got(output, std::ios::binary), expected(kExamples + "/traverse.expected.jsonl",
                                                          std::ios::binary);
    const std::string gotText((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
    const std::string expectedText((std::istreambuf_iterator<char>(expected)),
                                   std::istreambuf_iterator<char>());
    EXPECT_EQ(gotText, expectedText);
    std::remove(output.c_str());
}

// Keeps every message with its kind.
class KeptMessages final : public MessageSink {
public:
    void Say(MessageKind kind, const std::string& line) override { lines.emplace_back(kind, line); }
    // Kept in the order of the calls, and as pairs, so a test can compare kinds, texts and order
    // with a single ==.
    std::vector<std::pair<MessageKind, std::string>> lines;
};

// What Run returns, with the messages it gives before ReportOutcome's.
TEST(Run, ReturnsWhatItDid)
{
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::uint32_t limit;  // 0: not bounded
        std::size_t records;
        std::size_t stations;
        std::size_t warnings;
        bool stoppedAtLimit;
        bool failed;
        std::size_t messages;
        // Stays 0 for a failed run even when an earlier download was readable: the row with
        // small.txt and then a missing file expects no downloads and no records.
        std::size_t downloads;  // imported
    };
    const std::string small = kExamples + "/small.txt";
    const std::string faults = kFixtures + "/faults.txt";
    // Counts add up over the downloads of one run. TwoDownloads is the sum of Clean and
    // TwoFindings: 3 + 2 = 5 records, 2 + 1 = 3 stations, 0 + 2 = 2 warnings and 1 + 2 = 3
    // messages. A change to small.txt or faults.txt therefore touches several rows.
    const Row rows[] = {
        {"Clean", {small}, 0, 3, 2, 0, false, false, 1, 1},
        {"TwoFindings", {faults}, 0, 2, 1, 2, false, false, 2, 1},
        {"NoPointBlocks", {kFixtures + "/empty.txt"}, 0, 0, 0, 0, false, false, 0, 1},
        {"StoppedAtItsLimit", {kExamples + "/traverse.txt"}, 3, 0, 0, 0, true, false, 2, 1},
        {"MissingDownload", {"no-such-download.txt"}, 0, 0, 0, 0, false, true, 0, 0},
        {"TwoDownloads", {small, faults}, 0, 5, 3, 2, false, false, 3, 2},
        // A limit is the job's: what faults.txt leaves of 20 reads ends
        // small.txt before its first record; at 5, faults.txt itself stops
        // and small.txt is not read.
        {"LimitIsTheJobs", {faults, small}, 20, 2, 1, 2, true, false, 4, 2},
        {"LimitEndsTheJobInItsFirstDownload", {faults, small}, 5, 1, 1, 1, true, false, 2, 1},
        {"SecondDownloadMissing", {small, "no-such-download.txt"}, 0, 0, 0, 0, false, true, 0, 0},
    };
    for (const Row& row : rows) {
        Options options;
        options.files = row.files;
        options.pluginPath = R326_MODULE_PATH;
        options.check = true;  // no records written
        // The limit counts only together with this flag, so a row's 0 becomes an unbounded run,
        // not one that may read nothing.
        options.bounded = row.limit > 0;
        options.limit = row.limit;
        // A new sink for each row, or the message counts would run on from one row to the next.
        KeptMessages messages;
        // The qualification is needed: the test body is a member of a class derived from
        // testing::Test, whose own member Run would be found first.
        const RunSummary summary = r326::Run(options, messages);
        EXPECT_EQ(summary.records, row.records) << row.name;
        EXPECT_EQ(summary.stations, row.stations) << row.name;
        EXPECT_EQ(summary.findings.Warnings(), row.warnings) << row.name;
        EXPECT_EQ(summary.stoppedAtLimit, row.stoppedAtLimit) << row.name;
        EXPECT_EQ(summary.failure.has_value(), row.failed) << row.name;
        EXPECT_EQ(messages.lines.size(), row.messages) << row.name;
        EXPECT_EQ(summary.downloads.size(), row.downloads) << row.name;
    }
}

// The one place that turns a summary into the last messages and the exit
// code, for each way a run can end.
TEST(ReportOutcome, GivesTheLastMessagesAndTheExitCode)
{
    using Lines = std::vector<std::pair<MessageKind, std::string>>;
    constexpr MessageKind kNote = MessageKind::Note;
    constexpr MessageKind kSummary = MessageKind::Summary;
    constexpr MessageKind kError = MessageKind::Error;
    struct Row {
        const char* name;
        bool check;
        bool strict;
        std::size_t records;
        std::size_t findings;  // each a cut-short block
        // Flags count as warnings under --strict even with no findings: 2 flags and 0 findings
        // give "2 warnings" and exit code 65.
        std::size_t flagged;
        // Reported on a line of its own, not among the warnings: with --check, 2 conflicts leave
        // the first line at "0 warnings" and still give 65.
        std::size_t conflicts;
        int exitCode;
        Lines lines;
    };
    // Findings, flags and conflicts change the exit code only with --check or --strict: Done has
    // one of each and ends with 0. Zero records is an error in a plain run but not in CheckClean.
    // The --check lines expect 0 stations and 0 points although the summary is given 2 stations,
    // so those figures do not come from its totals.
    const Row rows[] = {
        {"Done", false, false, 3, 1, 1, 1, 0, {{kNote, "3 records from 2 stations in 'a.txt'"}}},
        {"NoPointBlocks", false, false, 0, 0, 0, 0, 65, {{kError, "'a.txt' holds no point blocks"}}},
        {"StrictWithAFinding", false, true, 3, 1, 0, 0, 65,
         {{kNote, "3 records from 2 stations in 'a.txt'"},
          {kError, "'a.txt': 1 warning about the download (--strict)"}}},
        {"StrictWithFlags", false, true, 3, 0, 2, 0, 65,
         {{kNote, "3 records from 2 stations in 'a.txt'"},
          {kError, "'a.txt': 2 warnings about the download (--strict)"}}},
        {"StrictWithAConflict", false, true, 3, 0, 0, 1, 65,
         {{kNote, "3 records from 2 stations in 'a.txt'"},
          {kError, "1 conflicting control point or station (--strict)"}}},
        {"StrictAndClean", false, true, 3, 0, 0, 0, 0, {{kNote, "3 records from 2 stations in 'a.txt'"}}},
        {"CheckClean", true, false, 0, 0, 0, 0, 0, {{kSummary, "a.txt: 0 stations, 0 points, 0 warnings"}}},
        {"CheckWithAFinding", true, false, 3, 1, 0, 0, 65,
         {{kSummary, "a.txt: 0 stations, 0 points, 1 warning"},
          {kSummary, "  block cut short by the end of the download: 1"}}},
        {"CheckWithConflicts", true, false, 3, 0, 0, 2, 65,
         {{kSummary, "a.txt: 0 stations, 0 points, 0 warnings"},
          {kSummary, "  conflicting control point or station: 2"}}},
    };
    for (const Row& row : rows) {
        Options options;
        options.files = {"a.txt"};
        options.check = row.check;
        options.strict = row.strict;
        RunSummary summary;
        // The quotes belong to the value: the notes and errors show the name with them, while the
        // --check lines show a.txt bare.
        summary.download = "'a.txt'";
        summary.records = row.records;
        summary.stations = 2;
        for (std::size_t n = 0; n < row.findings; ++n)
            summary.findings.Add(DiagnosticKind::CutShort, 4, "point '1'");
        summary.flagged = row.flagged;
        summary.conflicts = row.conflicts;
        KeptMessages messages;
        EXPECT_EQ(ReportOutcome(options, summary, messages), row.exitCode) << row.name;
        // Compares the whole list, so an extra, missing or reordered message fails as well as a
        // wrong text or kind.
        EXPECT_EQ(messages.lines, row.lines) << row.name;
    }
}

// A run that failed ends with its failure, whatever else the options ask.
TEST(ReportOutcome, AFailureIsSaidWithItsExitCode)
{
    struct Row {
        ErrorKind kind;
        int exitCode;
        std::size_t lines;  // a usage error adds the pointer to --help
    };
    const Row rows[] = {
        {ErrorKind::Usage, 64, 2},
        {ErrorKind::NoInput, 66, 1},
        {ErrorKind::Internal, 70, 1},
    };
    for (const Row& row : rows) {
        Options options;
        // With --check a run that did not fail ends in summary lines; here the failure has to come
        // instead of them, and the 3 records set below must not turn it into a success.
        options.check = true;
        RunSummary summary;
        summary.records = 3;
        summary.failure = Failure{row.kind, "it failed"};
        KeptMessages messages;
        EXPECT_EQ(ReportOutcome(options, summary, messages), row.exitCode);
        // ASSERT leaves the test at once on a mismatch; going on would index lines that are not
        // there.
        ASSERT_EQ(messages.lines.size(), row.lines);
        EXPECT_EQ(messages.lines[0], std::make_pair(MessageKind::Error, std::string("it failed")));
        if (row.lines > 1) {
            EXPECT_EQ(messages.lines[1],
                      std::make_pair(MessageKind::Summary, std::string("Try 'r326-import --help'.")));
        }
    }
}

// Each kind of message on stderr, with and without --quiet.
TEST(StderrMessages, PrefixesNotesAndErrorsAndQuietKeepsOnlyThese)
{
    struct Row {
        MessageKind kind;
        bool quiet;
        // The escape byte must come out as the four visible characters \x1b. Notes and errors
        // carry the program's name, findings and summaries do not; quiet silences notes and
        // findings but lets summaries and errors through.
        const char* printed;
    };
    const Row rows[] = {
        {MessageKind::Note, false, "r326-import: a\\x1b\n"},
        {MessageKind::Note, true, ""},
        {MessageKind::Finding, false, "a\\x1b\n"},
        {MessageKind::Finding, true, ""},
        {MessageKind::Summary, true, "a\\x1b\n"},
        {MessageKind::Error, true, "r326-import: a\\x1b\n"},
    };
    for (const Row& row : rows) {
        StderrMessages messages(row.quiet);
        testing::internal::CaptureStderr();
        messages.Say(row.kind, "a\x1b");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.printed)
            << static_cast<int>(row.kind) << row.quiet;
    }
}

// The height term the survey and the adjustment get: --refraction K
// brings the curvature term with it.
TEST(RunSettings, RefractionImpliesCurvatureInBoth)
{
    struct Row {
        bool curvature;
        bool refraction;
        // Set apart from the refraction flag, so a row can give a K that must be ignored: 0.13
        // with the flag off is expected to arrive as 0.0.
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
        // Exact equality of doubles is meant: K has to arrive unchanged, 0.13 as the same 0.13, in
        // the survey and in the adjustment alike, or the two would reduce heights differently.
        EXPECT_EQ(settings.survey.refraction, row.expectedK) << row.curvature << row.refraction;
        EXPECT_EQ(settings.adjustment.refraction, row.expectedK) << row.curvature << row.refraction;
    }
}

}  // namespace

}  // namespace r326
