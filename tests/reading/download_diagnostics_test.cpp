// The reference host's diagnostics: every finding at its physical line,
// the code in effect for each record, and the formats of the messages.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "import/download_import.h"
#include "reading/download_diagnostics.h"
#include "tests/case_name.h"
#include "tests/import_harness.h"

namespace r326 {

namespace {

using Kind = DiagnosticKind;

// A grid that keeps nothing, for the host's grammar alone.
class NoGrid final : public TBDEGrid {
public:
    // The limit goes to the base alone. Diagnose leaves it at 0 and hands the limit it wants
    // straight to ImportNextPass.
    explicit NoGrid(std::uint32_t lineLimit = 0) : TBDEGrid(lineLimit) {}
    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData&, bool) override {}
};

// Runs the host's grammar with the collecting observer over `download`.
DownloadDiagnostics Diagnose(const std::string& download, bool bounded = false,
                             std::uint32_t lineLimit = 0)
{
    DownloadDiagnostics diagnostics;
    std::istringstream stream(download);
    DownloadReader reader(stream);
    // One record lives across the passes, so a field that a block does not set keeps the value
    // from an earlier block, as the "keeps its earlier value" messages say. A fresh record for
    // each pass would lose that.
    ImpPolData record{};
    NoGrid grid;
    // Unless `bounded` is set, `lineLimit` is ignored: Diagnose(text) runs to the end of the text,
    // while Diagnose(text, true, 5) may stop before it.
    const std::uint32_t limit = bounded ? lineLimit : kUnboundedLineLimit;
    // The condition does the work: a call makes one pass and reports to `diagnostics`, and false
    // ends the run. The reader stays the same throughout, so its position carries over from pass
    // to pass.
    while (ImportNextPass(reader, record, grid, bounded, limit, diagnostics)) {
    }
    return diagnostics;
}

// Binary mode keeps the CR LF line ends as they are on disk; text mode would drop the CR on
// Windows. A file that cannot be opened gives an empty string and no error, so callers have to
// check that something was read.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What a fault case compares of a finding: where it is and its kind, not its wording. The message
// texts have tests of their own further down.
struct Expected {
    std::uint64_t line;
    Kind kind;
    // EXPECT_EQ on two vectors of Expected needs this comparison; it goes element by element, so
    // order counts too.
    bool operator==(const Expected& other) const { return line == other.line && kind == other.kind; }
};

// GoogleTest prints the elements of a failed comparison through this operator. It has to stay in
// the namespace of Expected to be found by argument-dependent lookup; without it a failure would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const Expected& e)
{
    return os << "{line " << e.line << ", " << KindName(e.kind) << "}";
}

// One row of the fault table. An empty `findings` means that the download must give no warning;
// otherwise the findings stand in the order in which the host reports them.
struct FaultCase {
    const char* name;
    std::string download;
    std::vector<Expected> findings;
};
R326_PRINT_ROW_BY_NAME(FaultCase)

const std::string kS1 = kStationS1;  // lines 1 to 4
// One character more than the 99 that still pass as a code. The parentheses matter: braces would
// make a string of the two characters with the values 100 and 'C'. It has to be defined above the
// table, which copies it during start-up.
const std::string kCode100(100, 'C');

// Each download holds one fault; a station S1 takes lines 1 to 4, a point
// block the seven lines after it (code on +2, PPH +3, RTH +4, RTV +5, RTD +6).
const FaultCase kFaultCases[] = {
    {"Clean", kS1 + PointBlock("P7") + PointBlock("P8"), {}},
    {"CleanWithHeaderLines", Crlf({"JOB:NORTH", "DAT:2026"}) + kS1 + PointBlock("P7"), {}},
    {"StationWithoutCodeLine", Crlf({"STA:", "    S1", "INH:1.5"}) + PointBlock("P7"),
     {{3, Kind::MissingTag}, {4, Kind::MissingTag}}},
    {"PointWithoutTargetHeightTag", kS1 + PointBlock("P7", "RTD:25", "PPC:TRE", "PPX:1.3"),
     {{8, Kind::MissingTag}}},
    {"PointWithoutCodeTag", kS1 + PointBlock("P7", "RTD:25", "CODE"), {{7, Kind::MissingTag}}},
    {"SlopeDistanceOfLetters", kS1 + PointBlock("P7", "RTD:abc"), {{11, Kind::UnreadableNumber}}},
    {"InstrumentHeightOfNothing", Crlf({"STA:", "    S1", "STC:AB", "INH:"}),
     {{4, Kind::UnreadableNumber}}},
    {"NumberBeyondTheDoubleRange", kS1 + PointBlock("P7", "RTD:1e999"),
     {{11, Kind::NumberOutOfRange}}},
    {"NumberBelowTheDoubleRange", kS1 + PointBlock("P7", "RTD:1e-999"),
     {{11, Kind::NumberOutOfRange}}},
    {"ZeroWithAnExponentIsFine", kS1 + PointBlock("P7", "RTD:0.000e-999"), {}},
    {"PointNameCut", kS1 + PointBlock("ABCDEFGHIJKLMNOPQRS"), {{6, Kind::TextCut}}},
    {"StationNameCut", Crlf({"STA:", "    STATION-NORTH-01", "STC:AB", "INH:1"}),
     {{2, Kind::TextCut}}},
    {"StationCodeCut", Crlf({"STA:", "    S1", "STC:ABCDE", "INH:1"}), {{3, Kind::TextCut}}},
    {"CodeOf99IsFine", kS1 + PointBlock("P7", "RTD:1", "PPC:" + std::string(99, 'C')), {}},
    {"CodeOf100", kS1 + PointBlock("P7", "RTD:1", "PPC:" + kCode100), {{7, Kind::CodeTooLong}}},
    {"LineOf250Characters", std::string(250, 'x') + "\r\n" + kS1 + PointBlock("P7"),
     {{1, Kind::LongLine}}},
    {"LineOf199CharactersIsFine", std::string(198, 'x') + "\r\n" + kS1 + PointBlock("P7"), {}},
    // The line ends at the NUL and loses the character before it, as at a CR.
    {"NulByteInATargetHeight", kS1 + PointBlock("P7", "RTD:25", "PPC:TRE", std::string("PPH:12\0.3", 9)),
     {{8, Kind::NulByte}}},
    {"NulByteRightBehindATag", kS1 + PointBlock("P7", "RTD:25", "PPC:TRE", std::string("PPH:1\0.3", 8)),
     {{8, Kind::UnreadableNumber}, {8, Kind::NulByte}}},
    {"ZenithAbove400", kS1 + Crlf({"PPT:", "    P7", "PPC:A", "PPH:1", "RTH:1", "RTV:400.5", "RTD:9"}),
     {{10, Kind::ZenithOutOfRange}}},
    {"ZenithBelow0", kS1 + Crlf({"PPT:", "    P7", "PPC:A", "PPH:1", "RTH:1", "RTV:-0.1", "RTD:9"}),
     {{10, Kind::ZenithOutOfRange}}},
    {"Zenith400IsFine", kS1 + Crlf({"PPT:", "    P7", "PPC:A", "PPH:1", "RTH:1", "RTV:400", "RTD:9"}),
     {}},
    {"NegativeSlopeDistance", kS1 + PointBlock("P7", "RTD:-5"), {{11, Kind::NegativeDistance}}},
    {"PointCutShort", kS1 + Crlf({"PPT:", "    P9", "PPC:X"}) + "PPH:2.5", {{5, Kind::CutShort}}},
    {"StationCutShort", Crlf({"STA:", "    S1"}), {{1, Kind::CutShort}}},
    // Line numbers are physical lines of the file.
    {"SkippedEmptyLineCounts", kS1 + "\n" + PointBlock("P7", "RTD:abc"),
     {{12, Kind::UnreadableNumber}}},
    {"LongLineCountsOnce", std::string(450, 'x') + "\r\n" + kS1 + PointBlock("P7", "RTD:abc"),
     {{1, Kind::LongLine}, {12, Kind::UnreadableNumber}}},
    {"NulByteEndsALineAndTheNextCounts",
     kS1 + std::string("\0note\r\n", 7) + PointBlock("P7", "RTD:abc"),
     {{5, Kind::NulByte}, {12, Kind::UnreadableNumber}}},
};

// The fixture holds no state; each row is diagnosed from scratch in the test body.
class DiagnosticFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(DiagnosticFaultTest, EachFindingAtItsLine)
{
    const FaultCase& c = GetParam();
    const DownloadDiagnostics diagnostics = Diagnose(c.download);
    std::vector<Expected> found;
    for (const Finding& finding : diagnostics.Findings()) found.push_back({finding.line, finding.kind});
    EXPECT_EQ(found, c.findings);
    // The warning count is kept apart from the list, so it is checked as well. No row expects more
    // than two findings, far from the 20 of a kind after which FindingLines only counts.
    EXPECT_EQ(diagnostics.Warnings(), c.findings.size());
}

INSTANTIATE_TEST_SUITE_P(Downloads, DiagnosticFaultTest, testing::ValuesIn(kFaultCases), CaseName());

// Guards against false alarms on ordinary downloads. The check for points is needed because a
// missing example reads as empty text, which would pass the check for warnings.
TEST(DownloadDiagnostics, BundledExamplesAreClean)
{
    for (const char* example : {"small.txt", "traverse.txt"}) {
        const DownloadDiagnostics diagnostics =
            Diagnose(ReadFile(std::string(R326_EXAMPLES_DIR) + "/" + example));
        EXPECT_EQ(diagnostics.Warnings(), 0u) << example;
        EXPECT_GT(diagnostics.Points(), 0u) << example;
    }
}

TEST(DownloadDiagnostics, TextsNameThePointOrStation)
{
    const std::vector<std::string> lines = FindingLines(
        "site.txt",
        Diagnose(Crlf({"STA:", "    S1", "STC:ABCDE", "INH:1"}) + PointBlock("P7", "RTD:abc") +
                 Crlf({"PPT:", "    P9", "PPC:X"})));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "site.txt:3: warning: station 'S1': station code 'ABCDE' cut to 3 characters");
    EXPECT_EQ(lines[1], "site.txt:11: warning: point 'P7': 'RTD:abc' holds no number: SlopeDist is 0");
    EXPECT_EQ(lines[2],
              "site.txt:12: warning: point 'P9': point block cut short by the end of the download "
              "(its record is still handed over): TargetHeight, HorizAngle, ZenithAngle and "
              "SlopeDist keep their earlier values");
}

// The two values pull in opposite directions: -0.30000000000000004 needs 17 significant digits to
// read back as the same double, while 17 digits would turn 450.1 into 450.10000000000002. A fixed
// precision cannot give both texts.
TEST(DownloadDiagnostics, NumbersAreWrittenShortest)
{
    const std::vector<std::string> lines = FindingLines(
        "f", Diagnose(kS1 + Crlf({"PPT:", "    P7", "PPC:A", "PPH:1", "RTH:1", "RTV:450.1",
                                  "RTD:-0.30000000000000004"})));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "f:10: warning: point 'P7': zenith angle 450.1 gon lies outside 0 to 400 gon");
    EXPECT_EQ(lines[1], "f:11: warning: point 'P7': negative slope distance -0.30000000000000004");
}

// A block is read by position, so a line without its tag still uses up its place. Here PPX stands
// in the place of PPH, the later lines stay aligned and one finding results. In
// StationWithoutCodeLine the line is absent: INH lands in the place of STC and PPT in that of INH,
// which gives two.
TEST(DownloadDiagnostics, MissingTagSaysTheLaterLinesMayBeOffByOne)
{
    const std::vector<std::string> lines =
        FindingLines("f", Diagnose(kS1 + PointBlock("P7", "RTD:25", "PPC:TRE", "PPX:1.3")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "f:8: warning: point 'P7': no 'PPH:' on the line where the block expects it: "
              "TargetHeight keeps its earlier value; if the line is missing, the block's later "
              "lines are read one place off");
}

TEST(DownloadDiagnostics, TwentyOfAKindThenACount)
{
    std::string download = kS1;
    for (int i = 0; i < 25; ++i) download += PointBlock("P" + std::to_string(i), "RTD:abc");
    download += PointBlock("Q", "RTD:-1");
    const DownloadDiagnostics diagnostics = Diagnose(download);
    const std::vector<std::string> lines = FindingLines("f", diagnostics);
    // Twenty unreadable numbers, one negative distance and one closing line for the 25 - 20 = 5
    // left out. Count still gives the full 25.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[19].substr(0, 7), "f:144: ");  // the 20th unreadable number
    EXPECT_EQ(lines[20].substr(0, 7), "f:186: ");  // the negative distance, after them all
    EXPECT_EQ(lines[21], "f: warning: and 5 more: number that cannot be read");
    EXPECT_EQ(diagnostics.Count(Kind::UnreadableNumber), 25u);
}

// Three header lines, the note between the blocks and the long line at the end make five. The long
// line does not fit one read of the reader, yet it must count once. Without such lines the note is
// an empty string.
TEST(DownloadDiagnostics, LinesOutsideBlocksGiveOneNote)
{
    const DownloadDiagnostics diagnostics =
        Diagnose(Crlf({"JOB:NORTH", "DAT:2026", "INS:R-326N"}) + kS1 + Crlf({"note"}) +
                 PointBlock("P7") + std::string(300, 'x') + "\r\n");
    EXPECT_EQ(diagnostics.OutsideLines(), 5u);  // the 300 characters are one line
    EXPECT_EQ(OutsideLinesNote("f", diagnostics), "f: note: 5 lines outside any block skipped");
    EXPECT_EQ(OutsideLinesNote("f", Diagnose(kS1 + PointBlock("P7"))), "");
}

// Stations are counted by block, not by name: S1 occurs twice and counts as two. The warnings are
// split by kind, 2 + 1 = 3, and a kind without findings gets no line.
TEST(DownloadDiagnostics, SummaryByKind)
{
    const DownloadDiagnostics diagnostics = Diagnose(
        kS1 + PointBlock("P1", "RTD:abc") + PointBlock("P2", "RTD:-4") + kS1 + PointBlock("P3", "RTD:x"));
    EXPECT_EQ(SummaryLines("f", diagnostics),
              (std::vector<std::string>{"f: 2 stations, 3 points, 3 warnings",
                                        "  number that cannot be read: 2",
                                        "  negative slope distance: 1"}));
}

TEST(DownloadDiagnostics, BoundedImportStopsWhereThePlugInStops)
{
    // A line limit of 5: the station pass (4 reads) and one point pass.
    const DownloadDiagnostics diagnostics =
        Diagnose(kS1 + PointBlock("P1") + PointBlock("P2", "RTD:abc"), true, 5);
    EXPECT_EQ(diagnostics.Points(), 1u);
    EXPECT_EQ(diagnostics.Warnings(), 0u);
}

// Takes the diagnostics by value because PopCode removes what it returns: the caller's object
// keeps its codes. The codes come out in the order of the points.
std::vector<std::string> Codes(DownloadDiagnostics diagnostics)
{
    std::vector<std::string> codes;
    std::string code;
    while (diagnostics.PopCode(code)) codes.push_back(code);
    return codes;
}

// The order of the points is part of the test. P4 can only show HEDGE because P3 set it, and P6
// repeats the code of P5. The second station before P7 must clear that code, or P7 would show it
// too.
TEST(DownloadDiagnostics, CodeInEffectForEachPoint)
{
    const std::string code99(99, 'L');
    const std::vector<std::string> codes = Codes(Diagnose(
        PointBlock("P0", "RTD:1", "NOCODE") + kS1 + PointBlock("P1", "RTD:1", "PPC:TRE") +
        PointBlock("P2", "RTD:1", "PPC:") + PointBlock("P3", "RTD:1", "PPC:HEDGE") +
        PointBlock("P4", "RTD:1", "NOCODE") + PointBlock("P5", "RTD:1", "PPC:" + code99) +
        PointBlock("P6", "RTD:1", "PPC:" + code99 + "X") + kS1 + PointBlock("P7", "RTD:1", "NOCODE")));
    EXPECT_EQ(codes, (std::vector<std::string>{
                         "",       // before any station, no code line
                         "TRE",    // its own line, to PtCode
                         "",       // its own empty value
                         "HEDGE",  // its own line, to PtCodeLong
                         "HEDGE",  // no code line: the code before
                         code99,   // 99 characters, to PtCodeLong
                         code99,   // 100 characters set no field: the code before
                         "",       // a new station: empty
                     }));
}

TEST(DownloadDiagnostics, TraverseCodesFollowTheirOwnLines)
{
    // Point 1004 is coded TRE while its record still carries PtCodeLong GULLY.
    const std::string download = ReadFile(std::string(R326_EXAMPLES_DIR) + "/traverse.txt");
    // The import and the diagnosis read the same text separately; the records and codes are then
    // paired by index.
    const ImportResult imported = ImportText(download);
    const std::vector<std::string> codes = Codes(Diagnose(download));
    // Has to stop the test on a mismatch, since the loop indexes both vectors with one counter.
    ASSERT_EQ(codes.size(), imported.records.size());
    bool seen1004 = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const ImpPolData& r = imported.records[i];
        if (Text(r.PtName) == "1004") {
            seen1004 = true;
            EXPECT_EQ(codes[i], "TRE");
            EXPECT_EQ(Text(r.PtCodeLong), "GULLY");
        }
        // The length of a code tells which field holds it: TRE with 3 characters is looked up in
        // PtCode, GULLY with 5 in PtCodeLong. An empty code requires an empty PtCode.
        EXPECT_EQ(codes[i], codes[i].size() <= 3 ? Text(r.PtCode) : Text(r.PtCodeLong)) << i;
    }
    // Fails if point 1004 is no longer in the example; the special case above would otherwise be
    // skipped unnoticed.
    EXPECT_TRUE(seen1004);
}

}  // namespace

}  // namespace r326
