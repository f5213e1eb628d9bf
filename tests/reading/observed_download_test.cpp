// The plug-in reading through the host's observing stream buffer: the same
// records, the same bytes, one code per record, bounded memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/memory_stream.h"
#include "import/download_import.h"
#include "reading/download_diagnostics.h"
#include "reading/observed_download.h"
#include "tests/case_name.h"
#include "tests/failing_buffer.h"
#include "tests/import_harness.h"

namespace r326 {

namespace {

// The host's grid as the reference host is to build it: it keeps each
// record and takes the code in effect for it from the diagnostics.
class CodedGrid final : public TBDEGrid {
public:
    // Keeps a reference, so the diagnostics must outlive the grid. They must also be the object
    // that the observing buffer fills, or there would be no codes to take.
    CodedGrid(DownloadDiagnostics& diagnostics, std::uint32_t lineLimit)
        : TBDEGrid(lineLimit), diagnostics_(diagnostics)
    {
    }
    void FinishImport() override {}
    void RefreshView() override {}
    // Takes one code for each record at the moment the plug-in hands it over. This works only if
    // the host's grammar has by then finished the same point, so the test also checks how far the
    // buffer runs ahead of the plug-in.
    void InsertPolRow(const ImpPolData& record, bool) override
    {
        records.push_back(record);
        std::string code;
        // A missing code is counted and an entry is pushed all the same, so that codes[i] still
        // belongs to records[i] after a miss.
        if (!diagnostics_.PopCode(code)) ++missingCodes;
        codes.push_back(code);
    }
    std::vector<ImpPolData> records;
    std::vector<std::string> codes;
    int missingCodes = 0;

private:
    DownloadDiagnostics& diagnostics_;
};

// A grid that keeps the records, for the import straight from the data.
class KeepingGrid final : public TBDEGrid {
public:
    explicit KeepingGrid(std::uint32_t lineLimit) : TBDEGrid(lineLimit) {}
    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData& record, bool) override { records.push_back(record); }
    std::vector<ImpPolData> records;
};

// What one import gives, in a form that two runs can be compared by. A straight run has no codes,
// and `unread` stays empty when the stream went bad.
struct Outcome {
    std::vector<ImpPolData> records;
    std::vector<std::string> codes;
    int missingCodes = 0;
    std::string unread;  // the bytes of the stream behind where the import stopped
    bool bad = false;
};

// clear() wipes badbit along with the end-of-file bits, so callers must note stream.bad() before
// they call this.
std::string Rest(std::istream& stream)
{
    stream.clear();
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// The yardstick: the import reads the data with nothing in between. Observed makes the same call
// through the observing buffer, and the two outcomes must agree.
Outcome Straight(std::streambuf& data, bool bounded, std::uint32_t lineLimit)
{
    std::ifstream stream;
    // The import wants an ifstream, whose own rdbuf() takes no argument and hides the one of the
    // base class. The qualified call reaches the base version and makes the stream read from
    // `data`, so no file is needed.
    stream.std::basic_ios<char>::rdbuf(&data);
    KeepingGrid grid(lineLimit);
    InsertRecsFromTxt(7, grid, stream, std::string(), bounded);
    Outcome outcome{grid.records, {}, 0, {}, stream.bad()};
    // A bad stream is not read further, as that would run into the failing data again.
    if (!outcome.bad) outcome.unread = Rest(stream);
    return outcome;
}

Outcome Observed(std::streambuf& data, bool bounded, std::uint32_t lineLimit,
                 DownloadDiagnostics& diagnostics, std::size_t* heldMost = nullptr)
{
    // Declared before the stream that reads through it, so it is destroyed after that stream.
    ObservedDownloadBuf filter(data, diagnostics, bounded, lineLimit);
    std::ifstream stream;
    stream.std::basic_ios<char>::rdbuf(&filter);
    CodedGrid grid(diagnostics, lineLimit);
    InsertRecsFromTxt(7, grid, stream, std::string(), bounded);
    Outcome outcome{grid.records, grid.codes, grid.missingCodes, {}, stream.bad()};
    // Reads the rest through the filter as well. Bytes that the filter has fetched ahead but the
    // import has not used must turn up here; if any were lost, `unread` would be shorter than in
    // the straight run.
    if (!outcome.bad) outcome.unread = Rest(stream);
    // Asked for after the rest has been read, so the peak covers the whole download and not just
    // the import.
    if (heldMost) *heldMost = filter.HeldMost();
    return outcome;
}

// Compares the whole record, including what lies behind the end of a text in its field. Leftovers
// from earlier blocks must therefore match too, which a comparison of the texts would miss.
bool SameBytes(const ImpPolData& a, const ImpPolData& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameRecords(const Outcome& straight, const Outcome& observed)
{
    // Ends this function on a mismatch, before the loops index both vectors. The calling test goes
    // on.
    ASSERT_EQ(observed.records.size(), straight.records.size());
    for (std::size_t i = 0; i < straight.records.size(); ++i)
        EXPECT_TRUE(SameBytes(observed.records[i], straight.records[i])) << "record " << i;
    EXPECT_EQ(observed.missingCodes, 0);
    EXPECT_EQ(observed.unread, straight.unread);
    EXPECT_EQ(observed.bad, straight.bad);
    // Each code is the text of the field its length selects.
    for (std::size_t i = 0; i < observed.codes.size(); ++i) {
        const ImpPolData& r = observed.records[i];
        const std::string& code = observed.codes[i];
        EXPECT_EQ(code, code.size() <= 3 ? Text(r.PtCode) : Text(r.PtCodeLong)) << "record " << i;
    }
}

// A download whose bytes are changed here and there by a fixed generator.
std::string Perturbed(std::string text)
{
    // The fixed start value gives the same changes on every run, so a failure can be repeated. The
    // arithmetic is unsigned and wraps around by definition.
    std::uint64_t state = 326;
    const char noise[] = {'\n', '\r', '\0', 'x', ':', '-', '9', ' '};
    // The step is worked out after the body has advanced the state, and is 1 to 23 bytes long.
    // Byte 0 is always overwritten, and the length of the text never changes.
    for (std::size_t i = 0; i < text.size(); i += 1 + static_cast<std::size_t>((state >> 40) % 23)) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Takes high bits of the state, as the lowest bits of such a generator repeat after a few
        // steps. The array has no terminator, so sizeof gives its 8 entries, the NUL among them.
        text[i] = noise[(state >> 33) % sizeof noise];
    }
    return text;
}

std::string Lf(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

std::string Many(int points)
{
    std::string text = Crlf({"JOB:MANY"});
    for (int i = 0; i < points; ++i) {
        if (i % 10 == 0) text += kStationS1;
        // Every third point, from P0 on, gets the long code and the others the short one, so both
        // code fields are in use throughout.
        text += PointBlock("P" + std::to_string(i), "RTD:" + std::to_string(i % 50),
                           i % 3 ? "PPC:TRE" : "PPC:HEDGE");
    }
    return text;
}

struct StreamCase {
    const char* name;
    std::string download;
    bool bounded;
    std::uint32_t lineLimit;
};
R326_PRINT_ROW_BY_NAME(StreamCase)

const StreamCase kStreamCases[] = {
    {"Clean", Many(40), false, 0},
    {"Perturbed", Perturbed(Many(40)), false, 0},
    {"LfLineEnds", Lf(Many(20)), false, 0},
    {"OverlongLines", std::string(450, 'x') + "\r\n" + kStationS1 + std::string(199, 'y') + "z" +
                          PointBlock("P1") + std::string(1000, 'w') + PointBlock("P2"),
     false, 0},
    {"NulBytes", kStationS1 + std::string("\0\0PPT:\r\n  \0 N\r\n", 15) + PointBlock("P1") +
                     std::string("PPT:\0\r\n", 7) + PointBlock("P2"),
     false, 0},
    {"CutShort", kStationS1 + Crlf({"PPT:", "    P9", "PPC:X"}) + "PPH:2.5", false, 0},
    {"Empty", "", false, 0},
    {"BoundedAtFive", Many(10), true, 5},
    {"BoundedAtZero", Many(10), true, 0},
    {"BoundedAtOne", Many(10), true, 1},
    {"BoundedInsideAPointBlock", Many(30), true, 123},
    {"BoundedBeyondTheEnd", Many(10), true, 100000},
};

class DiagnosticStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(DiagnosticStreamTest, PlugInReadsTheSameBytesAndGivesTheSameRecords)
{
    const StreamCase& c = GetParam();
    // With chunks of 1 byte a boundary falls between any two bytes, also between CR and LF or
    // inside a tag; 7 bytes shift the boundaries from line to line.
    for (std::size_t chunk : {1u, 7u, 4096u}) {
        // Each import uses up its buffer, so the two runs need one each over the same bytes.
        ChunkedMemoryBuf straightData(c.download.data(), c.download.size(), chunk);
        ChunkedMemoryBuf observedData(c.download.data(), c.download.size(), chunk);
        DownloadDiagnostics diagnostics;
        const Outcome straight = Straight(straightData, c.bounded, c.lineLimit);
        const Outcome observed = Observed(observedData, c.bounded, c.lineLimit, diagnostics);
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        ExpectSameRecords(straight, observed);
        // The host must stop where the plug-in stops. With a line limit, reading on would count
        // points that have no record.
        EXPECT_EQ(diagnostics.Points(), straight.records.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Downloads, DiagnosticStreamTest, testing::ValuesIn(kStreamCases), CaseName());

// P3 has no code line and takes over HEDGE from P2. P4 has none either, but follows a new station,
// so its code is empty.
TEST(DiagnosticStream, CodesLineUpWithTheRecords)
{
    const std::string download = kStationS1 + PointBlock("P1", "RTD:1", "PPC:TRE") +
                                 PointBlock("P2", "RTD:1", "PPC:HEDGE") +
                                 PointBlock("P3", "RTD:1", "NOCODE") + kStationS1 +
                                 PointBlock("P4", "RTD:1", "NOCODE");
    std::stringbuf data(download);
    DownloadDiagnostics diagnostics;
    const Outcome observed = Observed(data, false, 0, diagnostics);
    EXPECT_EQ(observed.codes, (std::vector<std::string>{"TRE", "HEDGE", "HEDGE", ""}));
    // The record of P3 carries both codes; the column shows its own.
    ASSERT_EQ(observed.records.size(), 4u);
    // TRE is left over from P1: the long code of P2 went to the other field and did not clear this
    // one. The record alone thus cannot tell which code applies.
    EXPECT_EQ(Text(observed.records[2].PtCode), "TRE");
    EXPECT_EQ(Text(observed.records[2].PtCodeLong), "HEDGE");
}

TEST(DiagnosticStream, FindingsAreThoseOfTheHostGrammar)
{
    const std::string download = kStationS1 + PointBlock("P1", "RTD:abc");
    std::stringbuf data(download);
    DownloadDiagnostics diagnostics;
    Observed(data, false, 0, diagnostics);
    const std::vector<Finding> findings = diagnostics.Findings();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].line, 11u);
    EXPECT_EQ(findings[0].kind, DiagnosticKind::UnreadableNumber);
}

TEST(DiagnosticStream, HeaderLinesBeforeTheFirstBlockAreKept)
{
    // CR LF line ends, as the reader expects; a blank line is no entry, a
    // line after the first block is no header line.
    const std::string download = "JOB:NORTHFIELD\r\nDAT: 14-03-2026\r\n\r\nsurveyed by J. Smith\r\n"
                                 "Weird key!:x\r\n" +
                                 kStationS1 + "NOTE:after the first block\r\n" +
                                 PointBlock("P1", "RTD:1");
    std::stringbuf data(download);
    DownloadDiagnostics diagnostics;
    const Outcome observed = Observed(data, false, 0, diagnostics);
    EXPECT_EQ(observed.records.size(), 1u);
    const DownloadMetadata expected = {{"JOB", "NORTHFIELD"},
                                       {"DAT", "14-03-2026"},
                                       {"", "surveyed by J. Smith"},
                                       {"", "Weird key!:x"}};
    EXPECT_EQ(diagnostics.Metadata(), expected);
    // The four entries above, the blank line and the note behind the station. The blank line
    // counts as outside a block although it makes no entry.
    EXPECT_EQ(diagnostics.OutsideLines(), 6u);
    // The key is found whatever its case: "job" finds JOB.
    EXPECT_EQ(MetadataValue(diagnostics.Metadata(), "job"), "NORTHFIELD");
    EXPECT_EQ(MetadataTitle(diagnostics.Metadata()),
              "NORTHFIELD, 14-03-2026, surveyed by J. Smith, Weird key!:x");
}

TEST(DiagnosticStream, MemoryStaysWithinAPassAndAChunk)
{
    const std::string download = Many(20000);
    // The data offers up to 100000 bytes at once, far more than the bound checked below. The
    // filter must therefore take them in smaller pieces and let go of what the plug-in has read.
    ChunkedMemoryBuf data(download.data(), download.size(), 100000);
    DownloadDiagnostics diagnostics;
    std::size_t heldMost = 0;
    const Outcome observed = Observed(data, false, 0, diagnostics, &heldMost);
    EXPECT_EQ(observed.records.size(), 20000u);
    // A chunk of 4096 bytes and less than one pass of at most 20 getlines.
    EXPECT_LE(heldMost, 4096u + 20u * 200u);
}

TEST(DiagnosticStream, FailureOfTheDataReachesThePlugInAtTheSameByte)
{
    const std::string download = Many(5);
    for (std::size_t failAfter : {std::size_t{0}, std::size_t{30}, std::size_t{100}, std::size_t{250}}) {
        FailingBuf straightData(download, failAfter);
        FailingBuf observedData(download, failAfter);
        DownloadDiagnostics diagnostics;
        const Outcome straight = Straight(straightData, false, 0);
        const Outcome observed = Observed(observedData, false, 0, diagnostics);
        SCOPED_TRACE("failing after " + std::to_string(failAfter));
        // Shows that the failure was really reached; two runs that both ended normally would
        // compare equal and prove nothing. On a bad stream `unread` is empty on both sides, so the
        // records and the bad flag carry the comparison.
        EXPECT_TRUE(straight.bad);
        ExpectSameRecords(straight, observed);
    }
}

}  // namespace

}  // namespace r326
