// The import's line read from the stream buffer against istream::getline
// itself, on twin streams over the same scripted buffers: buffers that hand
// out 1 to 4096 bytes at a time or none at all (a character at a time
// through uflow), that throw from underflow, streams with every exception
// mask, lines with NULs and CRs, lines longer than the buffer, the end of
// the stream anywhere. After every read the stored bytes, the count, the
// state bits, the exception, the bytes consumed and the buffer's calls must
// be the same.

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "import/stream_line.h"
#include "tests/case_name.h"
#include "tests/support/random_source.h"

namespace r326 {

namespace {

// What the scripted buffer throws: no standard exception, so that it cannot
// be taken for the stream's ios_base::failure.
struct BufferFault {};

// How a scripted buffer hands out its text.
struct Script {
    std::string text;
    // Bytes per refill of the get area, taken in turn; empty: none at all,
    // every character comes through underflow (a peek) and uflow.
    std::vector<std::size_t> chunks;
    // The call of underflow or uflow (counted from 1) that throws; 0: none.
    int throwAt = 0;
};

class ScriptedBuf final : public std::streambuf {
public:
    explicit ScriptedBuf(const Script& script) : script_(script) {}

    int underflows = 0;
    int uflows = 0;

    // Bytes of the text consumed so far.
    std::size_t Consumed() const
    {
        return next_ - static_cast<std::size_t>(egptr() - gptr());
    }

protected:
    int_type underflow() override
    {
        ++underflows;
        Call();
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ >= script_.text.size()) return traits_type::eof();
        if (script_.chunks.empty()) return traits_type::to_int_type(script_.text[next_]);
        const std::size_t chunk = script_.chunks[refills_++ % script_.chunks.size()];
        const std::size_t take = std::min(chunk, script_.text.size() - next_);
        char* begin = &script_.text[next_];
        setg(begin, begin, begin + take);
        next_ += take;
        return traits_type::to_int_type(*gptr());
    }

    int_type uflow() override
    {
        ++uflows;
        if (!script_.chunks.empty()) return std::streambuf::uflow();
        Call();
        if (next_ >= script_.text.size()) return traits_type::eof();
        return traits_type::to_int_type(script_.text[next_++]);
    }

private:
    void Call()
    {
        if (++calls_ == script_.throwAt) throw BufferFault{};
    }

    Script script_;
    std::size_t next_ = 0;
    std::size_t refills_ = 0;
    int calls_ = 0;
};

// The buffer of a stream tied to the one read: it counts the flushes that
// a read makes of the tied stream.
class FlushCountingBuf final : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override
    {
        ++flushes;
        return 0;
    }
};

// Destination bytes beyond the read's size, which no read may touch.
constexpr std::size_t kGuardBytes = 16;
// What a destination byte holds before the read.
constexpr char kUnwritten = '\xAA';
// The reads of the import: 200 bytes.
constexpr std::size_t kImportSize = 200;

enum class Thrown { Nothing, StreamFailure, BufferFault };

// Everything a read leaves that its caller can see.
struct Outcome {
    std::string bytes;  // the destination, guard bytes included
    std::streamsize count = 0;
    std::ios_base::iostate state = std::ios_base::goodbit;
    Thrown thrown = Thrown::Nothing;
    std::size_t consumed = 0;
    int underflows = 0;
    int uflows = 0;
    int tieFlushes = 0;
    std::size_t length = 0;  // up to the first zero; not set when an exception left the read
};

// The two sides of the comparison: getline, and the read under test.
enum class Reader { Getline, StreamLine };

Outcome ReadOnce(Reader reader, std::istream& stream, ScriptedBuf& buffer,
                 const FlushCountingBuf& tie, std::size_t size)
{
    Outcome outcome;
    std::string destination(size + kGuardBytes, kUnwritten);
    try {
        if (reader == Reader::Getline) {
            stream.getline(&destination[0], static_cast<std::streamsize>(size), '\n');
            outcome.length = std::strlen(destination.c_str());
        } else {
            outcome.length = ReadStreamLine(stream, &destination[0], size).length;
        }
    } catch (const std::ios_base::failure&) {
        outcome.thrown = Thrown::StreamFailure;
    } catch (const BufferFault&) {
        outcome.thrown = Thrown::BufferFault;
    }
    outcome.bytes = destination;
    outcome.count = stream.gcount();
    outcome.state = stream.rdstate();
    outcome.consumed = buffer.Consumed();
    outcome.underflows = buffer.underflows;
    outcome.uflows = buffer.uflows;
    outcome.tieFlushes = tie.flushes;
    return outcome;
}

// Any difference between two outcomes, in words; empty when they agree.
std::string Difference(const Outcome& want, const Outcome& got)
{
    std::ostringstream out;
    if (got.bytes != want.bytes) out << " stored bytes;";
    if (got.count != want.count) out << " count " << got.count << " for " << want.count << ";";
    if (got.state != want.state) out << " state " << got.state << " for " << want.state << ";";
    if (got.thrown != want.thrown) out << " exception;";
    if (got.consumed != want.consumed)
        out << " consumed " << got.consumed << " for " << want.consumed << ";";
    if (got.underflows != want.underflows)
        out << " underflows " << got.underflows << " for " << want.underflows << ";";
    if (got.uflows != want.uflows) out << " uflows " << got.uflows << " for " << want.uflows << ";";
    if (got.tieFlushes != want.tieFlushes)
        out << " flushes of the tied stream " << got.tieFlushes << " for " << want.tieFlushes << ";";
    if (want.thrown == Thrown::Nothing && got.length != want.length)
        out << " length " << got.length << " for " << want.length << ";";
    return out.str();
}

// Reads `script` to its end and some reads beyond on twin streams with the
// exception mask `exceptions`, `size` bytes a read, and reports the first
// read whose outcome differs. A failed read of a full buffer is cleared, as
// the import does to take the rest of the line, and so is a bad stream, so
// that reading goes on behind a fault.
std::string CompareReads(const Script& script, std::ios_base::iostate exceptions,
                         const std::vector<std::size_t>& sizes, bool tied = false)
{
    ScriptedBuf wantBuffer(script);
    ScriptedBuf gotBuffer(script);
    std::istream wantStream(&wantBuffer);
    std::istream gotStream(&gotBuffer);
    FlushCountingBuf wantTieBuffer;
    FlushCountingBuf gotTieBuffer;
    std::ostream wantTie(&wantTieBuffer);
    std::ostream gotTie(&gotTieBuffer);
    if (tied) {
        wantStream.tie(&wantTie);
        gotStream.tie(&gotTie);
    }
    wantStream.exceptions(exceptions);
    gotStream.exceptions(exceptions);
    const std::size_t reads = script.text.size() + 3;
    for (std::size_t read = 0; read < reads; ++read) {
        const std::size_t size = sizes[read % sizes.size()];
        const Outcome want = ReadOnce(Reader::Getline, wantStream, wantBuffer, wantTieBuffer, size);
        const Outcome got = ReadOnce(Reader::StreamLine, gotStream, gotBuffer, gotTieBuffer, size);
        const std::string difference = Difference(want, got);
        if (!difference.empty())
            return "read " + std::to_string(read + 1) + " of " + std::to_string(size) + ":" + difference;
        const std::ios_base::iostate state = want.state;
        const bool full = (state & std::ios_base::failbit) && !(state & std::ios_base::eofbit);
        if (full || (state & std::ios_base::badbit)) {
            wantStream.clear();
            gotStream.clear();
        }
    }
    return "";
}

const std::ios_base::iostate kMasks[] = {
    std::ios_base::goodbit,
    std::ios_base::eofbit,
    std::ios_base::failbit,
    std::ios_base::badbit,
    std::ios_base::eofbit | std::ios_base::failbit,
    std::ios_base::eofbit | std::ios_base::badbit,
    std::ios_base::failbit | std::ios_base::badbit,
    std::ios_base::eofbit | std::ios_base::failbit | std::ios_base::badbit,
};

std::string Text(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts) text += part;
    return text;
}

const std::string kLong(250, 'x');
const std::string kNul("ab\0cd", 5);

struct ScriptCase {
    const char* name;
    Script script;
};
R326_PRINT_ROW_BY_NAME(ScriptCase)

const ScriptCase kScriptCases[] = {
    {"CrLfLinesInOneRefill", {"STA:\r\n    S1\r\nPPH:1.300\r\n", {4096}}},
    {"OneByteARefill", {"STA:\r\n    S1\r\nPPH:1.300\r\n", {1}}},
    {"NoGetAreaAtAll", {"STA:\r\n    S1\r\nPPH:1.300\r\n", {}}},
    {"RefillsOfTwoAndThree", {"ab\ncdefghijklmnopq\r\n\nxyz", {2, 3}}},
    {"EmptyStream", {"", {4096}}},
    {"OnlyLineFeeds", {"\n\n\n", {1, 2}}},
    {"NoFinalLineFeed", {"abcdefghijklmnop\nqrstuvwxyz", {7}}},
    {"NulBytes", {Text({kNul, "\r\n", kNul, kNul, "\n", std::string(1, '\0'), "\n"}), {3, 4096}}},
    {"NulAtEveryPlaceOfAWord", {Text({std::string(9, '\0'), "x\n", "abcdefg", std::string(1, '\0'), "h\n"}), {4096}}},
    {"LongLines", {Text({kLong, "\r\n", std::string(199, 'y'), "\n", std::string(198, 'z'), "\r\n"}), {4096}}},
    {"LongLinesInSmallRefills", {Text({kLong, "\r\n", std::string(199, 'y'), "\n", std::string(200, 'z')}), {5, 64}}},
    {"LongLineWithoutGetArea", {Text({kLong, "\n", std::string(199, 'y'), "\n"}), {}}},
    {"ThrowAtTheFirstUnderflow", {"abc\ndef\n", {4096}, 1}},
    {"ThrowInsideALine", {"abcdefghijklmnop\nqrstuvwxyz\n", {5}, 2}},
    {"ThrowAtTheLineFeed", {"abcd\nefgh\n", {4}, 2}},
    {"ThrowAtTheEnd", {"abcd\nefgh\n", {4096}, 2}},
    {"ThrowWithoutGetArea", {"abcd\nefgh\n", {}, 7}},
    {"ThrowConsumingTheLineFeed", {"ab\ncd\n", {}, 6}},
    {"ThrowInsideALongLine", {Text({kLong, "\n", kLong}), {16}, 9}},
};

class StreamLineScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(StreamLineScriptTest, MatchesGetlineUnderEveryExceptionMask)
{
    const Script& script = GetParam().script;
    for (const std::ios_base::iostate mask : kMasks) {
        EXPECT_EQ(CompareReads(script, mask, {kImportSize}), "") << "exceptions " << mask;
        EXPECT_EQ(CompareReads(script, mask, {1, 2, 8, 9, 16, 17}), "") << "exceptions " << mask;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, StreamLineScriptTest, testing::ValuesIn(kScriptCases),
                         CaseName());

TEST(StreamLine, TiedStreamIsFlushedAsByGetline)
{
    EXPECT_EQ(CompareReads({"ab\r\ncd\n", {4096}}, std::ios_base::goodbit, {kImportSize}, true), "");
}

// The bytes random lines are made of: line ends, NULs and a few others.
const char kAlphabet[] = {'a', 'Z', ' ', '\r', '\n', '\0', '\xff', '1'};
constexpr std::size_t kAlphabetSize = sizeof kAlphabet;
// Texts of the random comparison, and the longest of them.
constexpr int kRandomTexts = 800;
constexpr std::uint64_t kMaxTextBytes = 1200;
// Refill sizes: from 1 byte up to this many.
constexpr std::uint64_t kMaxChunk = 4096;
// Read sizes beside the import's 200.
const std::size_t kSizes[] = {1, 2, 7, 8, 9, 15, 16, 33, kImportSize};
constexpr std::size_t kSizeCount = sizeof kSizes / sizeof kSizes[0];

std::string RandomText(RandomSource& random)
{
    std::string text;
    const std::uint64_t bytes = random.Next(kMaxTextBytes + 1);
    // Runs of one byte make long lines; single bytes make short ones.
    while (text.size() < bytes) {
        const char c = kAlphabet[random.Next(kAlphabetSize)];
        const bool run = random.Next(8) == 0;
        text.append(run ? random.Below(300) : 1, c);
    }
    return text;
}

std::vector<std::size_t> RandomChunks(RandomSource& random)
{
    std::vector<std::size_t> chunks;
    if (random.Next(10) == 0) return chunks;  // no get area
    const std::uint64_t count = 1 + random.Next(4);
    for (std::uint64_t i = 0; i < count; ++i) {
        const bool small = random.Next(2) == 0;
        chunks.push_back(1 + random.Below(small ? 16 : kMaxChunk));
    }
    return chunks;
}

TEST(StreamLine, RandomTextsMatchGetline)
{
    RandomSource random(4242);
    for (int n = 0; n < kRandomTexts; ++n) {
        Script script;
        script.text = RandomText(random);
        script.chunks = RandomChunks(random);
        script.throwAt = random.Next(3) == 0 ? 1 + static_cast<int>(random.Next(40)) : 0;
        const std::ios_base::iostate mask = kMasks[random.Next(sizeof kMasks / sizeof kMasks[0])];
        std::vector<std::size_t> sizes{kImportSize};
        if (random.Next(2) == 0) sizes.push_back(kSizes[random.Next(kSizeCount)]);
        ASSERT_EQ(CompareReads(script, mask, sizes), "") << "text " << n;
    }
}

#if defined(__GLIBCXX__) && !defined(R326_PLAIN_GETLINE)
TEST(StreamLine, LibstdcxxBuildsReadFromTheGetArea)
{
    EXPECT_TRUE(kDirectLineRead);
}
#endif

}  // namespace

}  // namespace r326
