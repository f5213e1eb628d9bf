// The reference host's own pieces: line-end repair, the command line,
// numbers and texts of the outputs, CSV, station coordinates and the
// location of points.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

#include "reading/line_end_buffer.h"
#include "reference_host/output_pipeline.h"
#include "reference_host/exit_status.h"
#include "reference_host/plugin_loader.h"
#include "reference_host/station_option.h"
#include "reference_host/writing_grid.h"
#include "survey/station_coordinates.h"
#include "tests/case_name.h"
#include "text/csv.h"
#include "text/error_kind.h"
#include "text/formatted_number.h"
#include "text/shortest_number.h"
#include "text/text_encoding.h"
#include "tools/r326-import/command_line.h"
#include "tools/r326-import/output_formats.h"

namespace r326 {

namespace {

// A stream buffer that hands over at most `piece` bytes of `text` at a
// time: block edges of the buffer above it fall at every place in turn.
class PieceBuffer : public std::streambuf {
public:
    // The buffer keeps its own copy of the text, because the get area points straight into that
    // copy. piece must be at least 1: with 0, underflow would return a character while offering an
    // empty get area.
    PieceBuffer(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}

protected:
    // The stream calls this when the get area is used up. It points the area at the next stretch
    // of text_ and returns its first byte without consuming it, as the contract of underflow asks.
    // No bytes are copied.
    int_type underflow() override
    {
        // An empty text ends here at the first call, and further calls after the end give eof
        // again because at_ stays where it is.
        if (at_ >= text_.size()) return traits_type::eof();
        // The last piece may be shorter: 5 bytes in pieces of 3 come as 3 and then 2.
        const std::size_t count = std::min(piece_, text_.size() - at_);
        char* begin = &text_[at_];
        setg(begin, begin, begin + count);
        at_ += count;
        // to_int_type keeps a byte of 0xFF apart from eof, which a plain conversion of a signed
        // char would mix up.
        return traits_type::to_int_type(*begin);
    }

private:
    std::string text_;
    std::size_t piece_;
    // Offset of the first byte not handed over yet; it grows by whole pieces and stops at
    // text_.size().
    std::size_t at_ = 0;
};

// Drains the buffer through raw character iterators, which skip no white space, so line ends reach
// the comparison as they are. The tests ask for the repair counts after this call, when the whole
// input has passed.
std::string ReadAll(std::streambuf& buffer)
{
    std::istream stream(&buffer);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

struct LineEndCase {
    const char* name;
    std::string file;
    std::string repaired;  // what the plug-in reads
    // LFs that had no CR before them. In "a\n\rb\r\n" the LF counts here and the CR after it
    // counts below, since LF CR is taken as two line ends.
    std::size_t repairedLineFeeds;
    // CRs that no LF follows, one at the very end of the file included: "a\r\nb\r" gives 1 here
    // and leaves endedLastLine false.
    std::size_t repairedCarriageReturns;
    // True when the file stops inside a line and a CR LF is added. An empty file has no such line
    // and stays empty.
    bool endedLastLine;
};
R326_PRINT_ROW_BY_NAME(LineEndCase)

const LineEndCase kLineEndCases[] = {
    {"CrLfStays", "a\r\nb\r\n", "a\r\nb\r\n", 0, 0, false},
    {"LfGetsCr", "a\nb\n", "a\r\nb\r\n", 2, 0, false},
    {"Mixed", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n", 1, 0, false},
    {"LastLineWithoutLineEnd", "a\r\nRTD:50.123", "a\r\nRTD:50.123\r\n", 0, 0, true},
    {"LfFileWithoutFinalLineEnd", "a\nb", "a\r\nb\r\n", 1, 0, true},
    {"CrAloneIsALineEnd", "a\rb\r\n", "a\r\nb\r\n", 0, 1, false},
    {"CrOnlyFile", "a\rb\rc\r", "a\r\nb\r\nc\r\n", 0, 3, false},
    {"CrOnlyWithoutFinalLineEnd", "a\rb", "a\r\nb\r\n", 0, 1, true},
    {"CrLfAndCrAndLfMixed", "a\rb\nc\r\nd\re\n", "a\r\nb\r\nc\r\nd\r\ne\r\n", 2, 2, false},
    {"LoneCrAtTheEndGetsItsLf", "a\r\nb\r", "a\r\nb\r\n", 0, 1, false},
    {"EmptyLines", "\n\n\r\n", "\r\n\r\n\r\n", 2, 0, false},
    {"EmptyCrLines", "\r\r\r\n", "\r\n\r\n\r\n", 0, 2, false},
    {"LineFeedFirst", "\nx\r\n", "\r\nx\r\n", 1, 0, false},
    {"CrCrLfIsAnEmptyLine", "a\r\r\n", "a\r\n\r\n", 0, 1, false},
    {"LfCr", "a\n\rb\r\n", "a\r\n\r\nb\r\n", 1, 1, false},
    {"Empty", "", "", 0, 0, false},
};

class LineEndBufferTest : public testing::TestWithParam<LineEndCase> {};

// The result and the counts must not depend on how the input is cut up. With pieces of 1 byte a CR
// is the last byte known when the decision about it is due; the piece of 1 << 20 holds each of
// these files whole.
TEST_P(LineEndBufferTest, RepairsInPassingAtEveryBlockEdge)
{
    const LineEndCase& c = GetParam();
    // Pieces of 1 to 4 bytes put an edge between every CR and its LF.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                              std::size_t{1} << 20}) {
        // Reading uses up the source, and the counts belong to one pass, so each piece size gets a
        // fresh pair of buffers.
        PieceBuffer upstream(c.file, piece);
        LineEndBuffer buffer(upstream, LineEnds::Repair);
        EXPECT_EQ(ReadAll(buffer), c.repaired) << "pieces of " << piece;
        EXPECT_EQ(buffer.RepairedLineFeeds(), c.repairedLineFeeds);
        EXPECT_EQ(buffer.RepairedCarriageReturns(), c.repairedCarriageReturns);
        EXPECT_EQ(buffer.EndedLastLine(), c.endedLastLine);
    }
}

// The same rows under LineEnds::Keep: bytes come out as they went in, the counts stay 0, and a
// last line without a line end is left open.
TEST_P(LineEndBufferTest, KeepsEveryByteWhenAskedTo)
{
    const LineEndCase& c = GetParam();
    PieceBuffer upstream(c.file, 3);
    LineEndBuffer buffer(upstream, LineEnds::Keep);
    EXPECT_EQ(ReadAll(buffer), c.file);
    EXPECT_EQ(buffer.RepairedLineFeeds(), 0u);
    EXPECT_EQ(buffer.RepairedCarriageReturns(), 0u);
    EXPECT_FALSE(buffer.EndedLastLine());
}

// Both parameterized tests above run for each of the 16 rows, 32 tests in all; a new row is
// therefore checked in both modes and needs its counts filled in.
INSTANTIATE_TEST_SUITE_P(Files, LineEndBufferTest, testing::ValuesIn(kLineEndCases), CaseName());

// A file of `size` bytes on disk, read through its descriptor.
class DescriptorFile {
public:
    // std::tmpfile opens in binary update mode, so line ends are stored untranslated, and the file
    // disappears when it is closed.
    explicit DescriptorFile(const std::string& content) : file_(std::tmpfile())
    {
        // The reader goes through the descriptor and sees nothing of stdio's own buffer: the
        // content has to be flushed to the file first, and the offset put back to 0, or the read
        // would start at the end.
        std::fwrite(content.data(), 1, content.size(), file_);
        std::fflush(file_);
        std::rewind(file_);
    }
    // Closing the stream closes its descriptor too, so this object has to outlive the buffer that
    // reads from it. The tests declare it first, which destroys it last.
    ~DescriptorFile() { std::fclose(file_); }
    // Lends the descriptor; the stream keeps owning it, and a caller must not close it.
    int Descriptor() const { return fileno(file_); }

private:
    std::FILE* file_;
};

TEST(LineEndBuffer, CrAndLfOnBothSidesOfTheBlockEdge)
{
    // The block is 64 KiB: a CR as the last byte of the first block and its
    // LF as the first of the second, and a bare LF as the first byte of the
    // third.
    constexpr std::size_t kBlock = 1 << 16;
    // Offsets, counted from 0: the x's fill 0 to 65534, the CR is byte 65535 and its LF byte
    // 65536. After the 65534 y's the two bare LFs are bytes 131071 and 131072, the last of the
    // second block and the first of the third.
    std::string crlf(kBlock - 1, 'x');
    crlf += "\r\n";
    crlf += std::string(kBlock - 2, 'y');
    crlf += "\n\n";
    std::string expected(kBlock - 1, 'x');
    expected += "\r\n";
    expected += std::string(kBlock - 2, 'y');
    expected += "\r\n\r\n";
    DescriptorFile file(crlf);
    LineEndBuffer buffer(file.Descriptor(), LineEnds::Repair);
    EXPECT_EQ(ReadAll(buffer), expected);
    // The two bare LFs count; the LF that opens the second block does not, because its CR is
    // remembered across the edge.
    EXPECT_EQ(buffer.RepairedLineFeeds(), 2u);
    EXPECT_EQ(buffer.ReadError(), 0);
}

TEST(LineEndBuffer, CrAloneOnBothSidesOfTheBlockEdge)
{
    // A CR alone as the last byte of the first block (its line's end is
    // only known from the next block), then a CR that ends the second block
    // with its LF opening the third.
    constexpr std::size_t kBlock = 1 << 16;
    // The lone CR is byte 65535 and the y's fill 65536 to 131070, so the second CR is byte 131071
    // and its LF byte 131072. The closing "z\r" adds a CR whose decision comes at the end of the
    // file.
    std::string file(kBlock - 1, 'x');
    file += "\r";
    file += std::string(kBlock - 1, 'y');
    file += "\r\nz\r";
    std::string expected(kBlock - 1, 'x');
    expected += "\r\n";
    expected += std::string(kBlock - 1, 'y');
    expected += "\r\nz\r\n";
    DescriptorFile descriptorFile(file);
    LineEndBuffer buffer(descriptorFile.Descriptor(), LineEnds::Repair);
    EXPECT_EQ(ReadAll(buffer), expected);
    EXPECT_EQ(buffer.RepairedLineFeeds(), 0u);
    // The CR at the first edge and the one at the end of the file. The CR at the second edge finds
    // its LF in the next block and is left alone.
    EXPECT_EQ(buffer.RepairedCarriageReturns(), 2u);
}

#if !defined(_WIN32)
// To the reader a failed read looks like an empty file; ReadError tells the two apart, 0 for a
// plain end and the errno value for a failure. POSIX lets a folder be opened for reading, so the
// failure comes from read and not from open.
TEST(LineEndBuffer, AFailedReadEndsTheInputAndKeepsItsReason)
{
    // Reading a folder fails with EISDIR.
    const int fd = open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    LineEndBuffer buffer(fd, LineEnds::Repair);
    EXPECT_EQ(ReadAll(buffer), "");
    EXPECT_EQ(buffer.ReadError(), EISDIR);
    close(fd);
}
#endif

// A comma, a quote, a leading blank or a line break brings quotes around the field, and quotes
// inside are doubled. Letters outside ASCII need none. What is written is then split again, so
// writer and reader are held to the same rules.
TEST(Csv, FieldsAreQuotedOnlyWhenNeeded)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"TRE", "TRE"},       {"", ""},
        {"A,B", "\"A,B\""},   {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {" P1", "\" P1\""},   {"line\nbreak", "\"line\nbreak\""},
        {"Süd", "Süd"},
    };
    for (const auto& [field, written] : rows) {
        std::string out;
        AppendCsvField(out, field);
        EXPECT_EQ(out, written);
        // SplitCsvLine takes a single line, so the field with a line break is checked in its
        // written form alone. The empty field does go round: an empty line splits into one empty
        // field, not into none.
        if (field.find('\n') == std::string::npos) {
            const Expected<std::vector<std::string>> fields = SplitCsvLine(out);
            ASSERT_TRUE(fields) << fields.Error().message;
            EXPECT_EQ(*fields, std::vector<std::string>{field});
        }
    }
}

TEST(Formatted, WritesTheWholeText)
{
    const struct {
        const char* format;
        double value;
        std::string text;
    } rows[] = {
        {"%.3f", 12.3456, "12.346"},
        {"%+.1f", -0.04, "-0.0"},
        {"1:%.0f", 12500.4, "1:12500"},
        // Longer than the usual room: nothing is cut off.
        {"%.70f", -0.5, "-0.5" + std::string(69, '0')},
    };
    // Rounding is printf's: -0.04 at one decimal keeps its sign as "-0.0". The last row comes to
    // 73 characters, "-0.5" and 69 zeros, which shows that the text can outgrow a fixed buffer.
    for (const auto& row : rows) EXPECT_EQ(Formatted(row.format, row.value), row.text) << row.format;
}

// A comma inside quotes belongs to the field, and two commas in a row enclose an empty field, so
// the line gives four fields. Each malformed line fails as a whole with ErrorKind::Data and its
// own reason.
TEST(Csv, SplitsALineIntoFields)
{
    const Expected<std::vector<std::string>> fields = SplitCsvLine("\"B, north\",1,,2");
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, (std::vector<std::string>{"B, north", "1", "", "2"}));
    const std::pair<const char*, const char*> kFaults[] = {
        {"\"open", "a quoted field is not closed"},
        {"a\"b", "a quote inside an unquoted field"},
        {"\"a\"b", "text follows a quoted field"},
    };
    for (const auto& [line, reason] : kFaults) {
        const Expected<std::vector<std::string>> split = SplitCsvLine(line);
        ASSERT_FALSE(split) << line;
        EXPECT_EQ(split.Error().kind, ErrorKind::Data) << line;
        EXPECT_EQ(split.Error().message, reason) << line;
    }
}

// The text std::to_chars gives `value`.
std::string ToChars(double value)
{
    // std::to_chars writes no closing zero; the string is built from the start of the array and
    // the returned end pointer.
    char text[kShortestNumberSize];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Shortest(double value)
{
    // WriteShortestNumber gets no length, so the caller must supply the room: kShortestNumberSize
    // characters. It returns the end of the text, like std::to_chars, and writes into the caller's
    // array.
    char text[kShortestNumberSize];
    return std::string(text, WriteShortestNumber(text, value));
}

// The text std::to_chars gives `value` in fixed form.
std::string ToCharsFixed(double value)
{
    // Fixed form needs far more room than the shortest form: the largest double alone has 309
    // digits before the point, and the smallest ones have over 300 decimals.
    char text[kPlainNumberSize];
    return std::string(text,
                       std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

std::string Plain(double value)
{
    char text[kPlainNumberSize];
    return std::string(text, WritePlainNumber(text, value));
}

// std::to_chars is the measure for both writers: the shortest digits that read back to the same
// double, in its own choice of form for Shortest and in fixed form for Plain. Fixed rows cover
// known edges such as -0.0, 5e-324 and 2 to the power 53; generated values cover the rest.
TEST(ShortestNumber, WritesWhatToCharsWrites)
{
    const double rows[] = {0.0,     -0.0,   1.0,      -1.5,    25.0,    100.0,  1500.0,
                           0.05,    0.001,  0.0001,   0.00015, 1e14,    1e15,   123456789012345.0,
                           1.3,     1.55,   102.3456, 99.6917333733128,  -4.020306624191591e-15,
                           1e300,   5e-324, 2007.0710678118655, 0.1,   0.7,    4095.9999,
                           500000.0, 5e-7,  0.000001, 999999999.999999, 1e9, 1.7976931348623157e308,
                           9007199254740991.0, 9007199254740992.0, 4503599627370495.5,
                           0.1 + 0.2, 1e-7 / 3, 123456789.0 / 7, 1e23, 1e-300 / 3};
    for (double value : rows) {
        EXPECT_EQ(Shortest(value), ToChars(value)) << ToChars(value);
        EXPECT_EQ(Plain(value), ToCharsFixed(value)) << ToChars(value);
    }

    // Short decimals of every size a download holds, and doubles of any bits.
    std::uint64_t state = 326;
    // A linear congruential generator. The unsigned product wraps modulo 2 to the power 64, which
    // is defined, and the fixed start value lets a failure be repeated.
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state;
    };
    // The checks in this loop are ASSERTs: the first mismatch ends the test, where EXPECT could
    // print hundreds of thousands of lines.
    for (int i = 0; i < 300000; ++i) {
        // A whole number from -1000000000 to 999999999 divided by a power of ten from 0 to 9:
        // 500000326 over 1000 gives 500000.326. The cast to a signed type comes before the
        // subtraction, which would wrap in unsigned arithmetic.
        const double decimal = static_cast<double>(static_cast<std::int64_t>(next() % 2000000000) -
                                                   1000000000) /
                               std::pow(10.0, static_cast<double>(next() % 10));
        ASSERT_EQ(Shortest(decimal), ToChars(decimal));
        ASSERT_EQ(Plain(decimal), ToCharsFixed(decimal));
        // Any 64 bits are taken as a double through memcpy, which avoids aliasing trouble. This
        // reaches subnormal numbers and extreme exponents that the decimals above do not.
        std::uint64_t bits = next();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        // Bit patterns of infinities and NaNs are passed over; the comparison is made for finite
        // numbers.
        if (std::isfinite(any)) {
            ASSERT_EQ(Shortest(any), ToChars(any));
            ASSERT_EQ(Plain(any), ToCharsFixed(any));
        }
        // Computed values of every magnitude a survey gives, and beyond.
        const double computed = std::sin(static_cast<double>(next() % 1000000) * 1e-3) *
                                std::pow(10.0, static_cast<double>(next() % 40) - 20.0);
        // A sine carries noise in its last digits, so these values need long texts, scaled here by
        // powers of ten from -20 to 19. They are compared in the fixed form alone.
        ASSERT_EQ(Plain(computed), ToCharsFixed(computed));
    }
}

// The expected texts are written out here, independent of std::to_chars. The shortest form of
// 500000 would be "5e+05", one character less; the plain form spells it out, and minus zero keeps
// its sign.
TEST(ShortestNumber, PlainNumbersHaveNoExponent)
{
    const std::pair<double, const char*> rows[] = {
        {500000.0, "500000"},
        {-4.020306624191591e-15, "-0.000000000000004020306624191591"},
        {1e21, "1000000000000000000000"},
        {2.5e-7, "0.00000025"},
        {-0.0, "-0"},
    };
    for (const auto& [value, text] : rows) EXPECT_EQ(Plain(value), text);
}

// The number of decimals is an upper limit: trailing zeros go, and with them the point, so 2.0 at
// 3 decimals is "2". Rounding happens once, from the value itself: 0.56494999 at 4 decimals is
// "0.5649", where going through 0.5650 would give "0.565".
TEST(ShortestNumber, RoundedNumbersHaveTheirDecimalsAndNoNoise)
{
    struct Row {
        double value;
        int decimals;
        const char* text;
    };
    const Row rows[] = {
        {3.0700000000000003, 3, "3.07"},     // the shortest text would show the noise
        {-1.91213, 4, "-1.9121"},
        {0.56494999, 4, "0.5649"},
        {2.0, 3, "2"},
        {-0.0004, 3, "0"},                   // rounds to zero: no "-0"
        {12345.6789, 0, "12346"},
        {1e-5, 4, "0"},
    };
    for (const Row& row : rows) {
        char text[kPlainNumberSize];
        // WriteRoundedNumber also returns the end of what it wrote into the caller's array, here
        // with the room of a plain number.
        EXPECT_EQ(std::string(text, WriteRoundedNumber(text, row.value, row.decimals)), row.text)
            << row.value;
    }
}

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};
R326_PRINT_ROW_BY_NAME(EscapeCase)

TEST(Terminal, ControlCharactersAreEscaped)
{
    // A C1 control in UTF-8 is two bytes but is shown by its code, C2 9B as \x9b; C2 A0 lies just
    // past the C1 range and stays. The literal before "1m" is split because a hex escape would
    // otherwise take the 1 as a further digit.
    const EscapeCase rows[] = {
        {"Plain", "ST01 Süd", "ST01 Süd"},
        {"Escape", "A\x1b[2J", "A\\x1b[2J"},
        {"LineFeedAndDelete", "a\nb\x7f", "a\\x0ab\\x7f"},
        {"C1InUtf8", "a\xc2\x9b" "1m", "a\\x9b1m"},
        {"OtherLatin1InUtf8", "\xc2\xa0", "\xc2\xa0"},
    };
    for (const EscapeCase& row : rows) EXPECT_EQ(EscapedForTerminal(row.text), row.shown) << row.name;

    // Record bytes (Latin-1) for the table: ESC and the C1 CSI escaped, ü as UTF-8.
    const std::string field = "A\x1b\x9b\xfc";
    // The writer is given no length, so the array must hold the longest result. A byte can grow to
    // the four characters of an escape: the 4 bytes here become 11.
    char out[64];
    std::size_t columns = 0;
    const std::string written(out, WriteLatin1ForTerminal(out, field, columns));
    EXPECT_EQ(written, "A\\x1b\\x9b\xc3\xbc");
    // Columns are not bytes: A takes 1, each escape 4 and ü 1, which makes 10, though ü is two
    // bytes in UTF-8. Table alignment depends on this difference.
    EXPECT_EQ(columns, 10u);
}

// Arguments without the program name, and what parsing them should leave in Options. In rows with
// a non-zero exit code the fields after it are fillers, since the test returns before it compares
// them.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    // Usage errors give 64; the row's value is compared with ExitCodeOf of the failure's kind.
    int exitCode;  // 0: parses
    std::vector<std::string> files;
    std::string outputPath;
    // The format in force after parsing: the one named by --format, else the one the output's
    // extension implies, else Table. Naming one and implying another is an error for
    // "--format=csv" with "pts.gpkg", while pnezd accepts a .csv name.
    OutputFormat format;
    std::string pluginPath;
};
R326_PRINT_ROW_BY_NAME(CommandLineCase)

const CommandLineCase kCommandLineCases[] = {
    {"StandardInput", {"-"}, 0, {"-"}, "", OutputFormat::Table, ""},
    {"StandardOutput", {"-o", "-", "f.txt"}, 0, {"f.txt"}, "-", OutputFormat::Table, ""},
    {"EqualsForm", {"--format=csv", "--plugin=p.so", "f.txt"}, 0, {"f.txt"}, "", OutputFormat::Csv, "p.so"},
    {"SeparateValue", {"--format", "jsonl", "f.txt"}, 0, {"f.txt"}, "", OutputFormat::Jsonl, ""},
    {"ShortOutputJoined", {"-oout.csv", "f.txt"}, 0, {"f.txt"}, "out.csv", OutputFormat::Csv, ""},
    {"FormatFromExtension", {"-o", "dir.v2/pts.JSONL", "f.txt"}, 0, {"f.txt"}, "dir.v2/pts.JSONL", OutputFormat::Jsonl, ""},
    {"GpkgFromExtension", {"-o", "pts.gpkg", "f.txt"}, 0, {"f.txt"}, "pts.gpkg", OutputFormat::Gis, ""},
    {"TableFromTxt", {"-o", "pts.txt", "f.txt"}, 0, {"f.txt"}, "pts.txt", OutputFormat::Table, ""},
    {"FormatNameInAnyCase", {"--format=GPKG", "-o", "pts.gpkg", "f.txt"}, 0, {"f.txt"}, "pts.gpkg", OutputFormat::Gis, ""},
    {"FormatForAnUnknownExtension", {"--format=csv", "-o", "pts.dat", "f.txt"}, 0, {"f.txt"}, "pts.dat", OutputFormat::Csv, ""},
    {"PnezdAcceptsCsvName", {"--format=pnezd", "--station=A=0,0,0", "-o", "p.csv", "f.txt"}, 0, {"f.txt"}, "p.csv", OutputFormat::Pnezd, ""},
    {"FormatContradictsExtension", {"--format=csv", "-o", "pts.gpkg", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"UnknownExtensionAlone", {"-o", "pts.dat", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"NoExtensionAlone", {"-o", "points", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"PnezdNeedsCoordinates", {"--format=pnezd", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"LandxmlFromXml", {"--station=A=0,0,0", "-o", "job.xml", "f.txt"}, 0, {"f.txt"}, "job.xml", OutputFormat::Landxml, ""},
    {"LandxmlNeedsCoordinates", {"-o", "job.xml", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"PlotOfAnotherKind", {"--plot", "plan.png", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"PlotSvgInUpperCase", {"--plot", "PLAN.SVG", "f.txt"}, 0, {"f.txt"}, "", OutputFormat::Table, ""},
    {"DashDashEndsOptions", {"--", "--format"}, 0, {"--format"}, "", OutputFormat::Table, ""},
    {"OptionAfterFile", {"f.txt", "--format=csv"}, 0, {"f.txt"}, "", OutputFormat::Csv, ""},
    {"EmptyPlugin", {"--plugin=", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"EmptyOutput", {"-o", "", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"FlagWithValue", {"--quiet=yes", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"UnknownFormat", {"--format=xml", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
    {"MissingValue", {"f.txt", "--limit"}, 64, {}, "", OutputFormat::Table, ""},
    {"TwoFiles", {"a.txt", "b.txt"}, 0, {"a.txt", "b.txt"}, "", OutputFormat::Table, ""},
    {"FilesAroundOptions", {"a.txt", "--format=csv", "-", "c.txt"}, 0, {"a.txt", "-", "c.txt"}, "", OutputFormat::Csv, ""},
    {"NoFile", {"--format=csv"}, 64, {}, "", OutputFormat::Table, ""},
    {"ForceToStandardOutput", {"--force", "-o", "-", "f.txt"}, 64, {}, "", OutputFormat::Table, ""},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, Conventions)
{
    const CommandLineCase& c = GetParam();
    std::vector<std::string> args = {"r326-import"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The pointers go into the strings of args, so args must not grow or change once this is
    // filled. No null pointer closes the list: the parser has to go by the count.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    Options options;
    try {
        EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options),
                  Command::Import);
        // Reached when parsing succeeded; a row that expects an error fails here and the test
        // ends.
        ASSERT_EQ(c.exitCode, 0);
    } catch (const Failure& failure) {
        // A failure in a row that expects 0 shows up here with the parser's message. After an
        // expected failure the test returns, as the options may be half filled.
        ASSERT_EQ(ExitCodeOf(failure.kind), c.exitCode) << failure.message;
        return;
    }
    EXPECT_EQ(options.files, c.files);
    EXPECT_EQ(options.outputPath, c.outputPath);
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(options.pluginPath, c.pluginPath);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(kCommandLineCases), CaseName());

struct SuggestionCase {
    const char* name;
    std::vector<std::string> args;
    // Compared in full, so a change of wording, of the order of the formats or of the ranking of
    // suggestions has to be followed here.
    std::string message;  // the usage error's message
};
R326_PRINT_ROW_BY_NAME(SuggestionCase)

TEST(CommandLine, UnknownNamesGetTheNearestKnownOne)
{
    // The unknown option is quoted with its value, but the suggestion is a bare name. Format names
    // are compared without regard to case: "JSNL" is one letter short of "jsonl". "yaml" is two
    // edits from "kml", already too far for a suggestion, and gets the list of formats instead.
    const SuggestionCase rows[] = {
        {"SwappedLetters", {"--fromat=csv", "f.txt"}, "unknown option '--fromat=csv' (did you mean '--format'?)"},
        {"MissingLetter", {"--quit", "f.txt"}, "unknown option '--quit' (did you mean '--quiet'?)"},
        {"FormatTypo", {"--format", "gpgk", "f.txt"}, "unknown format 'gpgk' (did you mean 'gpkg'?)"},
        {"FormatTypoInCapitals", {"--format", "JSNL", "f.txt"}, "unknown format 'JSNL' (did you mean 'jsonl'?)"},
        {"NothingNear", {"--colour", "f.txt"}, "unknown option '--colour'"},
        // Of equally near names, an option with a value goes first, then a
        // command, then a switch.
        {"TieGoesToAValueOption", {"-x", "f.txt"}, "unknown option '-x' (did you mean '-o'?)"},
        {"TieGoesToACommand", {"-hq", "f.txt"}, "unknown option '-hq' (did you mean '-h'?)"},
        {"TieGoesToTheEarlierRow", {"--stationx", "f.txt"}, "unknown option '--stationx' (did you mean '--station'?)"},
        {"FormatOneLetterOff", {"--format", "xml", "f.txt"}, "unknown format 'xml' (did you mean 'kml'?)"},
        {"FormatNothingNear", {"--format", "yaml", "f.txt"},
         "unknown format 'yaml' (table, csv, jsonl, pnezd, points, landxml, gpkg, geojson, kml, dxf)"},
    };
    for (const SuggestionCase& row : rows) {
        std::vector<std::string> args = {"r326-import"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        Options options;
        try {
            ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
            // Parsing without a failure is reported by hand, since no check below would run; the
            // loop then goes on to the next row.
            ADD_FAILURE() << row.name << " parsed";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind, ErrorKind::Usage) << row.name;
            EXPECT_EQ(failure.message, row.message) << row.name;
        }
    }
}

// Besides inserting, deleting and replacing, a swap of two neighbours costs 1, which makes
// "--fromat" a near miss. A swapped pair is not edited again: "abc" to "ca" costs 3, where the
// unrestricted distance would be 2.
TEST(CommandLine, EditDistance)
{
    EXPECT_EQ(EditDistance("", ""), 0u);
    EXPECT_EQ(EditDistance("gpkg", ""), 4u);
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(EditDistance("--fromat", "--format"), 1u);
    EXPECT_EQ(EditDistance("ab", "ba"), 1u);
    EXPECT_EQ(EditDistance("abc", "ca"), 3u);
    EXPECT_EQ(EditDistance("dxf", "dxf"), 0u);
}

TEST(CommandLine, HelpFitsEightyColumns)
{
    std::size_t start = 0;
    const std::string usage = UsageText();
    while (start < usage.size()) {
        // The loop steps from line feed to line feed and relies on the text ending in one.
        const std::size_t end = usage.find('\n', start);
        // The length is counted in bytes without the line feed; 79 leaves the last of the eighty
        // columns free.
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
        start = end + 1;
    }
    const std::string formats = FormatsText();
    for (start = 0; start < formats.size();) {
        const std::size_t end = formats.find('\n', start);
        EXPECT_LE(end - start, 79u) << formats.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLine, HelpNamesEveryFormatsExtension)
{
    // The words of the help's head that begin with a dot (".txt"): the
    // extensions it names.
    const std::string usage = UsageText();
    // The option list is cut off, so an extension mentioned only in an option's description does
    // not count.
    const std::string head = usage.substr(0, usage.find("Options:"));
    std::vector<std::string> named;
    for (std::size_t start = head.find('.'); start != std::string::npos;
         start = head.find('.', start + 1)) {
        // A word ends at a blank, a line feed or a parenthesis, so "(.txt)" gives ".txt". Other
        // punctuation stays part of the word: an extension followed directly by a comma would not
        // be found.
        const std::size_t end = head.find_first_of(" \n()", start);
        named.push_back(head.substr(start, end - start));
    }
    for (const FormatEntry& entry : Formats()) {
        // Formats without an extension of their own have nothing to be named in the head.
        if (entry.extension == nullptr) continue;
        EXPECT_NE(std::find(named.begin(), named.end(), entry.extension), named.end())
            << entry.name;
    }
}

// These flags are complete without an input file, although an import without one is a usage error.
// Any Failure thrown here would fail the test.
TEST(CommandLine, HelpAndVersion)
{
    for (const char* flag : {"-h", "--help", "--version", "--formats"}) {
        std::string program = "r326-import";
        std::string arg = flag;
        char* argv[] = {program.data(), arg.data()};
        Options options;
        EXPECT_NE(ParseCommandLine(2, argv, options), Command::Import) << flag;
    }
}

// A bare name gets the current folder in front, because the system's loader would look for it
// along its library search path. A name that holds a slash already says where the file is and is
// passed on as it stands.
TEST(PluginPath, ANameIsAFileInTheCurrentFolder)
{
#if defined(_WIN32)
    EXPECT_EQ(PluginPathOf("myplug.dll"), ".\\myplug.dll");
#else
    EXPECT_EQ(PluginPathOf("myplug.so"), "./myplug.so");
#endif
    EXPECT_EQ(PluginPathOf("lib/myplug.so"), "lib/myplug.so");
    EXPECT_EQ(PluginPathOf("/opt/myplug.so"), "/opt/myplug.so");
}

struct StationOptionCase {
    const char* name;
    std::string option;
    bool valid;
    // Read for valid rows only. The last two members are the orientation and whether one was
    // given: -12.5 is brought onto the circle of 400 as 387.5.
    StationCoordinates coordinates;
};
R326_PRINT_ROW_BY_NAME(StationOptionCase)

const StationOptionCase kStationOptionCases[] = {
    {"ThreeValues", "ST1=1000.5,2000,100", true, {1000.5, 2000, 100, 0}},
    {"WithOrientationOnTheCircle", "ST1=1,2,3,-12.5", true, {1, 2, 3, 387.5, true}},
    {"BlanksAroundValues", "ST1= 1 , 2 ,3", true, {1, 2, 3, 0}},
    {"PlusSign", "ST1=+1,2,3", true, {1, 2, 3, 0}},
    {"TwoValues", "ST1=1,2", false, {}},
    {"FiveValues", "ST1=1,2,3,4,5", false, {}},
    {"NotANumber", "ST1=1,2,x", false, {}},
    {"TrailingText", "ST1=1,2,3m", false, {}},
    {"Infinite", "ST1=1,2,1e999", false, {}},
    {"NoName", "=1,2,3", false, {}},
    {"NoEquals", "ST1", false, {}},
};

// ParseStationOption as a result: false with the usage error's message.
bool AddStationOption(const std::string& option, StationTable& table, std::string& error)
{
    try {
        ParseStationOption(option, table);
        return true;
    } catch (const Failure& failure) {
        // Whatever is wrong with the option must come as a usage error. On success error is left
        // untouched, so a caller that starts with an empty string can tell from it as well.
        EXPECT_EQ(failure.kind, ErrorKind::Usage);
        error = failure.message;
        return false;
    }
}

class StationOptionTest : public testing::TestWithParam<StationOptionCase> {};

TEST_P(StationOptionTest, NameEqualsCoordinates)
{
    const StationOptionCase& c = GetParam();
    StationTable table;
    std::string error;
    // The parser's message is printed when a row that should be valid is refused.
    ASSERT_EQ(AddStationOption(c.option, table, error), c.valid) << error;
    if (!c.valid) {
        // Here it is enough that a reason is given; the exact texts are held by kOptionCases
        // further down.
        EXPECT_FALSE(error.empty());
        return;
    }
    // at() throws if the station was filed under another name; the valid rows all use "ST1". The
    // comparisons below are exact, which the values allow: -12.5 + 400 has no rounding error.
    const StationCoordinates& got = table.at("ST1");
    EXPECT_EQ(got.easting, c.coordinates.easting);
    EXPECT_EQ(got.northing, c.coordinates.northing);
    EXPECT_EQ(got.height, c.coordinates.height);
    EXPECT_EQ(got.orientation, c.coordinates.orientation);
    EXPECT_EQ(got.hasOrientation, c.coordinates.hasOrientation);
}

INSTANTIATE_TEST_SUITE_P(Options, StationOptionTest, testing::ValuesIn(kStationOptionCases), CaseName());

// A repeated name is refused even though its coordinates differ, instead of the later one silently
// replacing the earlier.
TEST(StationOption, AStationIsGivenOnce)
{
    StationTable table;
    std::string error;
    ASSERT_TRUE(AddStationOption("A=1,2,3", table, error));
    EXPECT_FALSE(AddStationOption("A=4,5,6", table, error));
    EXPECT_EQ(error, "station 'A' is given twice");
}

struct OptionCase {
    const char* name;
    const char* option;
    const char* message;  // "" when taken
};
R326_PRINT_ROW_BY_NAME(OptionCase)

const OptionCase kOptionCases[] = {
    {"Taken", "A=1,2,3,4", ""},
    {"InfiniteOrientation", "A=1,2,3,inf", "--station 'A=1,2,3,inf': the orientation 'inf' is not a number"},
    {"NanOrientation", "A=1,2,3,nan", "--station 'A=1,2,3,nan': the orientation 'nan' is not a number"},
    {"NanEasting", "A=nan,2,3", "--station 'A=nan,2,3': the easting 'nan' is not a number"},
    {"TooFew", "A=1,2", "--station takes NAME=E,N,H[,ORIENT], not 'A=1,2'"},
    {"QuotedValue", "A=\"1\",2,3", ""},
    {"QuoteInAValue", "A=1,2,3\"x", "--station takes NAME=E,N,H[,ORIENT], not 'A=1,2,3\"x'"},
    {"UnclosedQuote", "A=1,2,\"3", "--station takes NAME=E,N,H[,ORIENT], not 'A=1,2,\"3'"},
    {"NoName", "=1,2,3", "the station name is empty"},
};

class StationOptionFailureTest : public testing::TestWithParam<OptionCase> {};

// Values follow CSV quoting: "\"1\"" is taken as 1, while a stray or unclosed quote gets the same
// message as a wrong number of values. Infinite and NaN values are refused by name, easting and
// orientation alike.
TEST_P(StationOptionFailureTest, IsAUsageError)
{
    const OptionCase& c = GetParam();
    StationTable stations;
    std::string message;
    // An empty message in the row means that the option is to be taken, so one field gives both
    // the expected result and the expected text.
    EXPECT_EQ(AddStationOption(c.option, stations, message), *c.message == '\0');
    EXPECT_EQ(message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Options, StationOptionFailureTest, testing::ValuesIn(kOptionCases),
                         CaseName());

struct LocateCase {
    const char* name;
    // Angles run over a circle of 400, clockwise from north: 100 is east and 200 south.
    double horizAngle, horizDist, vertDist, instHeight, targetHeight;
    StationCoordinates station;
    bool curvature;
    // Angle and orientation add up: 150 + 50 = 200 looks south, and 350 + 100 = 450 comes round to
    // 50, so 10 splits into 7.071 east and 7.071 north. Heights add the station, the vertical
    // distance and the instrument and take off the target: 50 + 2.5 + 1.6 - 2.1 = 52.
    double easting, northing, height;  // worked out by hand
};
R326_PRINT_ROW_BY_NAME(LocateCase)

const LocateCase kLocateCases[] = {
    {"DueNorth", 0, 25, 0, 1.5, 1.5, {1000, 2000, 100, 0}, false, 1000, 2025, 100},
    {"DueEast", 100, 25, 0, 1.5, 1.5, {1000, 2000, 100, 0}, false, 1025, 2000, 100},
    {"DueSouthThroughTheOrientation", 150, 10, 0, 0, 0, {0, 0, 0, 50}, false, 0, -10, 0},
    {"OrientationWrapsPast400", 350, 10, 0, 0, 0, {0, 0, 0, 100}, false, 7.0710678118654755,
     7.0710678118654755, 0},
    {"HeightDifference", 0, 10, 2.5, 1.6, 2.1, {0, 0, 50, 0}, false, 0, 10, 52},
    {"CurvatureOverAKilometre", 100, 1000, 0, 0, 0, {0, 0, 0, 0}, true, 1000, 0,
     0.07840677434530343},
    {"NegativeDistanceLooksBack", 0, -10, 0, 0, 0, {0, 0, 0, 0}, false, 0, -10, 0},
};

class LocatePointTest : public testing::TestWithParam<LocateCase> {};

TEST_P(LocatePointTest, PolarObservationFromTheStation)
{
    const LocateCase& c = GetParam();
    // Zeroed first, so the fields a row does not set have a defined value; the result has to come
    // from the five set below.
    ImpPolData record{};
    record.HorizAngle = c.horizAngle;
    record.HorizDist = c.horizDist;
    record.VertDist = c.vertDist;
    record.InstHeight = c.instHeight;
    record.TargetHeight = c.targetHeight;
    const PointCoordinates point = LocatePoint(record, c.station, c.curvature);
    EXPECT_TRUE(point.known);
    // A tolerance is needed because sine and cosine of the converted angle are not exact: due east
    // leaves a tiny northing instead of 0.
    EXPECT_NEAR(point.easting, c.easting, 1e-9);
    EXPECT_NEAR(point.northing, c.northing, 1e-9);
    EXPECT_NEAR(point.height, c.height, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Points, LocatePointTest, testing::ValuesIn(kLocateCases), CaseName());

TEST(LocatePoints, StationsWithoutCoordinatesAreNamedOnce)
{
    std::vector<ImpPolData> records(4, ImpPolData{});
    const char* names[] = {"A", "X", "X", "Y"};
    for (std::size_t i = 0; i < records.size(); ++i)
        std::snprintf(records[i].StaName, sizeof records[i].StaName, "%s", names[i]);
    // A is listed with default coordinates: what counts is that the station is in the table, not
    // that its values differ from zero.
    const StationTable stations = {{"A", {}}};
    std::vector<std::string> unlocated;
    // One point comes back for each record, in the same order, so an index serves both lists. The
    // names of stations not found are collected in order of first use, X once although two records
    // have it.
    const std::vector<PointCoordinates> points = LocatePoints(records, stations, false, unlocated);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(points[0].known);
    EXPECT_FALSE(points[1].known);
    EXPECT_EQ(unlocated, (std::vector<std::string>{"X", "Y"}));
}

// Records hold station names in Latin-1 while the table holds UTF-8, so the one byte FC must match
// the two bytes of ü. The literal is split before "d", which is a hex digit and would be read into
// the escape.
TEST(LocatePoints, Latin1StationNamesMatchUtf8Names)
{
    std::vector<ImpPolData> records(1, ImpPolData{});
    std::snprintf(records[0].StaName, sizeof records[0].StaName, "S\xFC" "d");  // Latin-1 ü
    const StationTable stations = {{"Süd", {}}};
    std::vector<std::string> unlocated;
    EXPECT_TRUE(LocatePoints(records, stations, false, unlocated)[0].known);
}

// A writer that notes what it is handed, in order: "W name known" for a
// record, "S name code known" for a station.
class NotingWriter final : public RecordWriter {
public:
    // The event is built as a string of its own, so nothing in the list depends on the record
    // after the call.
    void Write(const OutputRecord& record) override
    {
        events.push_back("W " + std::string(record.record.PtName) + (record.point.known ? " known" : ""));
    }
    void Station(const OutputStation& station) override
    {
        events.push_back("S " + std::string(station.name) + " " + std::string(station.code) +
                         (station.mark.known ? " known" : ""));
    }
    // Noted as well, so the comparison shows that Finish comes once and after everything else.
    void Finish() override { events.push_back("F"); }
    std::vector<std::string> events;
};

TEST(WritingGrid, WritesAtOnceAndNamesEachStationAfterItsRecords)
{
    NotingWriter writer;
    const StationTable stations = {{"A", {1000, 2000, 100, 0, true}}};
    PipelineOutputs outputs;
    // The pipeline gets a pointer; writer, stations and said are declared before it and so outlive
    // it.
    outputs.writers = {&writer};
    outputs.showCoordinates = true;
    std::vector<std::string> said;
    outputs.say = [&said](const std::string& line) { said.push_back(line); };
    OutputPipeline pipeline(stations, ControlTable(), SurveySettings(), outputs);
    WritingGrid grid(0, pipeline);
    // Station, code and point. The rows change the station (A to B and back) and then the code
    // alone (BM to TP), the two things that close a setup.
    const char* rows[][3] = {{"A", "BM", "P1"}, {"A", "BM", "P2"}, {"B", "TP", "P3"},
                             {"A", "BM", "P4"}, {"A", "TP", "P5"}};
    for (const auto& row : rows) {
        ImpPolData record{};
        std::snprintf(record.StaName, sizeof record.StaName, "%s", row[0]);
        std::snprintf(record.StaCode, sizeof record.StaCode, "%s", row[1]);
        std::snprintf(record.PtName, sizeof record.PtName, "%s", row[2]);
        // A measured distance: a pointing without one is located only by intersection.
        record.SlopeDist = record.HorizDist = 10.0;
        grid.InsertPolRow(record, false);
    }
    // Five records and three stations. P3, P4 and P5 each close the setup before them; the fourth
    // setup is still open, because nothing has followed it yet.
    EXPECT_EQ(writer.events.size(), 8u) << "each record is written as it arrives";
    // Closes the last setup and then the writers, which adds "S A TP known" and "F".
    pipeline.Finish();
    EXPECT_EQ(writer.events,
              (std::vector<std::string>{"W P1 known", "W P2 known", "S A BM known", "W P3",
                                        "S B TP", "W P4 known", "S A BM known", "W P5 known",
                                        "S A TP known", "F"}));
    EXPECT_EQ(grid.Records(), 5u);
    // Fewer than the four station events: the change from BM to TP at A brings a new event but not
    // a new setup by name.
    EXPECT_EQ(grid.Stations(), 3u);  // setups by name: A, B, and A again
    // Tests that the line begins with the warning, and that it is said once.
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) {
                                return line.find("warning: station 'B' has no coordinates") == 0;
                            }),
              1);
}

// The plan's point list of a job past the points the plan lists: from
// the whole list sorted back, and from the first points alone with the
// later ones under differing codes (the plan its only reader), the same
// count, list and note.
TEST(OutputPipeline, ThePlanTakesTheSameFirstPointsAndCountFromEitherVisit)
{
    const StationTable stations = {{"A", {1000, 2000, 100, 0, true}}, {"C", {1010, 2000, 100, 0, true}}};
    // What one run leaves behind, copied out because the plan and the pipeline end with their pass
    // of the loop.
    struct Seen {
        std::size_t pointCount, listed;
        std::string first, last, note;
    };
    std::vector<Seen> seen;
    for (const bool forPlan : {false, true}) {
        PlanWriter plan{PlanOutputFile{}, PlanOutputFile{}};
        PipelineOutputs outputs;
        // The plan is the one output set here; its model is read in memory below.
        outputs.plan = &plan;
        outputs.showCoordinates = true;
        outputs.pointList = true;
        outputs.pointListForPlan = forPlan;
        std::vector<std::string> said;
        outputs.say = [&said](const std::string& line) { said.push_back(line); };
        OutputPipeline pipeline(stations, ControlTable(), SurveySettings(), outputs);
        // The code goes to Add as an argument and is not put into the record. The lambda holds the
        // pipeline by reference and is used within the same pass.
        const auto add = [&pipeline](const char* station, const std::string& point, const char* code) {
            ImpPolData record{};
            std::snprintf(record.StaName, sizeof record.StaName, "%s", station);
            std::snprintf(record.PtName, sizeof record.PtName, "%s", point.c_str());
            record.SlopeDist = record.HorizDist = 10.0;
            pipeline.Add(record, code, 0);
        };
        // P0 to P10002 from A under K; P0, P10001 and P10002 again from C
        // under X: three points under differing codes, two past the first
        // 10,000 points of the list (A first).
        for (int i = 0; i <= 10002; ++i) add("A", "P" + std::to_string(i), "K");
        // Given out of order on purpose: the note has to name them as P0, P10001, P10002,
        // whichever way the points were gathered.
        for (const char* point : {"P10002", "P0", "P10001"}) add("C", point, "X");
        // The model and the note are read after this call, which has to come first.
        pipeline.Finish();
        const PlanModel& model = plan.Model();
        std::string note;
        for (const std::string& line : said)
            if (line.find("differing codes") != std::string::npos) note = line;
        seen.push_back({model.pointCount, model.pointList.size(), model.pointList.front().name,
                        model.pointList.back().name, note});
    }
    // Both runs are held against the same fixed values, so they cannot agree on a shared mistake.
    for (const Seen& s : seen) {
        // 1 + 10003 + 1. The count covers all points, while the list stops at 10000: A and the
        // 9999 points P0 to P9998, which leaves P9999 and what follows it out.
        EXPECT_EQ(s.pointCount, 10005u);  // A, P0 to P10002, C
        EXPECT_EQ(s.listed, 10000u);
        EXPECT_EQ(s.first, "A");
        EXPECT_EQ(s.last, "P9998");
        // rfind with position 0 tests the beginning of the line. P10001 and P10002 are past the
        // end of the list and must still be counted and named.
        EXPECT_EQ(s.note.rfind("note: 3 points were determined under differing codes (P0, P10001, P10002)", 0), 0u)
            << s.note;
    }
}

}  // namespace

}  // namespace r326
