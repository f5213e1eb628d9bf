// The host's grammar on a thread of its own against the same grammar on the
// plug-in's thread: the plug-in reads the same bytes and ends the same way,
// every record gets the same code and line, the diagnostics come out the
// same, however the bytes are cut, wherever the upstream fails, whatever
// the line limit, and when the host's thread is stopped part way.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "import/download_import.h"
#include "reading/download_diagnostics.h"
#include "reading/line_end_buffer.h"
#include "reading/observed_download.h"
#include "reading/pass_queue.h"
#include "tests/case_name.h"
#include "tests/import_harness.h"

namespace r326 {

namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// Hands out `text` in chunks of `chunk` bytes and throws once `failAfter`
// bytes have been handed out (kNever: never), as an unplugged device (or,
// with `outOfMemory`, as memory running out); it counts the bytes handed
// out for the other thread to see.
class CountingBuf final : public std::streambuf {
public:
    CountingBuf(const std::string& text, std::size_t chunk, std::size_t failAfter,
                bool outOfMemory = false)
        : text_(text), chunk_(chunk), failAfter_(failAfter), outOfMemory_(outOfMemory)
    {
    }
    std::size_t HandedOut() const { return handedOut_.load(); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::size_t next = handedOut_.load();
        if (next >= failAfter_ && outOfMemory_) throw std::bad_alloc();
        if (next >= failAfter_) throw std::runtime_error("device unplugged");
        if (next >= text_.size()) return traits_type::eof();
        const std::size_t take = std::min({chunk_, text_.size() - next, failAfter_ - next});
        char* begin = &text_[next];
        setg(begin, begin, begin + take);
        handedOut_.store(next + take);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    std::size_t chunk_;
    std::size_t failAfter_;
    bool outOfMemory_;
    std::atomic<std::size_t> handedOut_{0};
};

// The reference host's grid: each record with the code and line the
// observing buffer gives for it; it stops the host's thread once it has
// `stopHostAt` records, and checks at the first record how far the
// host's thread has read `upstream` ahead.
class OriginGrid final : public TBDEGrid {
public:
    OriginGrid(ObservedDownloadBuf& observed, std::uint32_t lineLimit, std::size_t stopHostAt,
               const CountingBuf* upstream)
        : TBDEGrid(lineLimit), observed_(observed), stopHostAt_(stopHostAt), upstream_(upstream)
    {
    }
    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData& record, bool) override
    {
        if (records.empty() && upstream_ != nullptr) readAheadAtFirst = upstream_->HandedOut();
        records.push_back(record);
        PointCode origin;
        if (!observed_.PopCode(origin.code, origin.line)) ++missingCodes;
        codes.push_back(origin);
        if (records.size() == stopHostAt_) observed_.StopHost();
    }
    std::vector<ImpPolData> records;
    std::vector<PointCode> codes;
    int missingCodes = 0;
    std::size_t readAheadAtFirst = 0;

private:
    ObservedDownloadBuf& observed_;
    std::size_t stopHostAt_;
    const CountingBuf* upstream_;
};

// All that the plug-in and the host's reading give.
struct Outcome {
    std::vector<ImpPolData> records;
    std::vector<PointCode> codes;
    int missingCodes = 0;
    std::string unread;  // what the plug-in left in its stream
    bool bad = false;
    std::uint32_t reads = 0;
    bool hostDone = false;
    bool upstreamFailed = false;
    bool ranOutOfMemory = false;
    std::vector<std::string> findingLines;
    DownloadMetadata metadata;
    std::size_t outsideLines = 0;
    std::size_t stations = 0;
    std::size_t points = 0;
    std::size_t readAheadAtFirst = 0;
};

struct ThreadCase {
    const char* name;
    std::string download;
    std::size_t chunk;
    std::size_t failAfter;   // bytes before upstream fails, kNever: never
    bool bounded;
    std::uint32_t lineLimit;
    std::size_t stopHostAt;  // records before the host's thread is stopped, kNever: never
};
R326_PRINT_ROW_BY_NAME(ThreadCase)

Outcome Import(const ThreadCase& c, std::streambuf& upstream, HostThread thread,
               const CountingBuf* counted = nullptr)
{
    DownloadDiagnostics diagnostics;
    Outcome outcome;
    {
        ObservedDownloadBuf observed(upstream, diagnostics, c.bounded, c.lineLimit, thread);
        std::ifstream stream;
        stream.std::basic_ios<char>::rdbuf(&observed);
        OriginGrid grid(observed, c.lineLimit, c.stopHostAt, counted);
        InsertRecsFromTxt(7, grid, stream, std::string(), c.bounded);
        observed.StopHost();
        EXPECT_FALSE(observed.HostThreadRuns());
        outcome.records = grid.records;
        outcome.codes = grid.codes;
        outcome.missingCodes = grid.missingCodes;
        outcome.readAheadAtFirst = grid.readAheadAtFirst;
        outcome.bad = stream.bad();
        if (!outcome.bad) {
            stream.clear();
            outcome.unread.assign(std::istreambuf_iterator<char>(stream), {});
        }
        outcome.reads = observed.Reads();
        outcome.hostDone = observed.HostDone();
        outcome.upstreamFailed = observed.UpstreamFailed();
        outcome.ranOutOfMemory = observed.RanOutOfMemory();
    }
    outcome.findingLines = FindingLines("d.txt", diagnostics);
    outcome.metadata = diagnostics.Metadata();
    outcome.outsideLines = diagnostics.OutsideLines();
    outcome.stations = diagnostics.Stations();
    outcome.points = diagnostics.Points();
    return outcome;
}

void ExpectSame(const Outcome& shared, const Outcome& own)
{
    ASSERT_EQ(own.records.size(), shared.records.size());
    for (std::size_t i = 0; i < shared.records.size(); ++i) {
        EXPECT_EQ(std::memcmp(&own.records[i], &shared.records[i], sizeof(ImpPolData)), 0)
            << "record " << i;
        EXPECT_EQ(own.codes[i].code, shared.codes[i].code) << "record " << i;
        EXPECT_EQ(own.codes[i].line, shared.codes[i].line) << "record " << i;
    }
    EXPECT_EQ(own.missingCodes, 0);
    EXPECT_EQ(shared.missingCodes, 0);
    EXPECT_EQ(own.unread, shared.unread);
    EXPECT_EQ(own.bad, shared.bad);
    EXPECT_EQ(own.reads, shared.reads);
    EXPECT_EQ(own.hostDone, shared.hostDone);
    EXPECT_EQ(own.upstreamFailed, shared.upstreamFailed);
    EXPECT_EQ(own.ranOutOfMemory, shared.ranOutOfMemory);
    EXPECT_EQ(own.findingLines, shared.findingLines);
    EXPECT_EQ(own.metadata, shared.metadata);
    EXPECT_EQ(own.outsideLines, shared.outsideLines);
    EXPECT_EQ(own.stations, shared.stations);
    EXPECT_EQ(own.points, shared.points);
}

// `points` point blocks, a station every 10, with header lines, codes
// that carry over (no code line), long codes, unreadable numbers and NUL
// bytes here and there: findings and codes all along, across many blocks
// of the queue.
std::string Long(int points)
{
    std::string text = Crlf({"JOB:LONG", "DAT:25-12-2026"}) + "a note\r\n";
    for (int i = 0; i < points; ++i) {
        if (i % 10 == 0) text += kStationS1;
        const std::string code = i % 7 == 0 ? "NOCODE"
                                 : i % 5 == 0 ? "PPC:" + std::string(150, 'L')
                                 : i % 3 == 0 ? "PPC:HEDGE" + std::to_string(i)
                                              : "PPC:TRE";
        const std::string dist = i % 11 == 0 ? "RTD:abc" : "RTD:" + std::to_string(i % 50);
        text += PointBlock("P" + std::to_string(i), dist, code);
        if (i % 13 == 0) text += std::string("NOTE:\0x\r\n", 9);
    }
    return text;
}

// Cut off part way through a point block, with LF line ends only.
std::string CutShortLf(int points)
{
    std::string text;
    for (char c : Long(points) + Crlf({"PPT:", "    LAST", "PPC:END"}))
        if (c != '\r') text += c;
    return text;
}

const std::string kLong = Long(3000);
const std::string kCut = CutShortLf(500);

const ThreadCase kThreadCases[] = {
    // name, download, chunk, failAfter, bounded, lineLimit, stopHostAt
    {"WholeInBigChunks", kLong, 65536, kNever, false, 0, kNever},
    {"WholeByteByByte", kLong, 1, kNever, false, 0, kNever},
    {"WholeInOddChunks", kLong, 7, kNever, false, 0, kNever},
    {"CutShortLf", kCut, 4096, kNever, false, 0, kNever},
    {"CutShortLfByteByByte", kCut, 1, kNever, false, 0, kNever},
    {"Empty", "", 4096, kNever, false, 0, kNever},
    {"FailsAtOnce", kLong, 4096, 0, false, 0, kNever},
    {"FailsInTheFirstBlock", kLong, 4096, 1000, false, 0, kNever},
    {"FailsLateInOddChunks", kLong, 333, 150001, false, 0, kNever},
    {"FailsAfterTheLastByte", kLong, 4096, kLong.size(), false, 0, kNever},
    {"BoundedEarly", kLong, 4096, kNever, true, 40, kNever},
    {"BoundedInsideABlock", kLong, 4096, kNever, true, 9001, kNever},
    {"BoundedAtZero", kLong, 4096, kNever, true, 0, kNever},
    {"BoundedBeyondTheEnd", kLong, 4096, kNever, true, 100000000, kNever},
    {"BoundedThenFails", kLong, 4096, 200000, true, 20000, kNever},
    {"HostStoppedAtTheFirstRecord", kLong, 4096, kNever, false, 0, 1},
    {"HostStoppedHalfWay", kLong, 7, kNever, false, 0, 1500},
    {"HostStoppedThenFails", kLong, 4096, 150000, false, 0, 700},
    {"HostStoppedThenBounded", kLong, 4096, kNever, true, 9001, 100},
};

class HostThreadTest : public testing::TestWithParam<ThreadCase> {};

TEST_P(HostThreadTest, OwnThreadGivesWhatTheSharedThreadGives)
{
    const ThreadCase& c = GetParam();
    CountingBuf sharedData(c.download, c.chunk, c.failAfter);
    CountingBuf ownData(c.download, c.chunk, c.failAfter);
    const Outcome shared = Import(c, sharedData, HostThread::Shared);
    const Outcome own = Import(c, ownData, HostThread::Own);
    ExpectSame(shared, own);
}

INSTANTIATE_TEST_SUITE_P(Downloads, HostThreadTest, testing::ValuesIn(kThreadCases), CaseName());

// Memory that runs out in the host's reading ends the plug-in's stream as
// a failed read would (badbit), so the buffer says so for the caller to
// end the run as out of memory; a failed read is no such thing. Every
// record the plug-in hands over still has its code.
TEST(HostThread, SaysWhenMemoryRanOutInTheReading)
{
    const struct {
        const char* name;
        bool outOfMemory;
    } rows[] = {{"memory", true}, {"device", false}};
    for (const auto& row : rows)
        for (const HostThread thread : {HostThread::Shared, HostThread::Own}) {
            const ThreadCase c{row.name, kLong, 333, 150001, false, 0, kNever};
            CountingBuf data(c.download, c.chunk, c.failAfter, row.outOfMemory);
            const Outcome outcome = Import(c, data, thread);
            EXPECT_TRUE(outcome.bad) << row.name;
            EXPECT_EQ(outcome.ranOutOfMemory, row.outOfMemory) << row.name;
            EXPECT_EQ(outcome.missingCodes, 0) << row.name;
            EXPECT_GT(outcome.records.size(), 100u) << row.name;
        }
}

TEST(HostThread, ReadsAheadNoFurtherThanTheQueueHolds)
{
    const ThreadCase c{"Whole", kLong, 4096, kNever, false, 0, kNever};
    CountingBuf data(c.download, c.chunk, c.failAfter);
    const Outcome own = Import(c, data, HostThread::Own, &data);
    EXPECT_EQ(own.records.size(), 3000u);
    // The blocks of the queue, each one pass beyond its size at most, and a
    // chunk of the tap's read-ahead.
    EXPECT_LE(own.readAheadAtFirst, kPassBlocks * (kPassBlockBytes + 20u * 200u) + 2u * 4096u);
    EXPECT_GT(kLong.size(), kPassBlocks * (kPassBlockBytes + 20u * 200u) + 2u * 4096u);
}

#if !defined(_WIN32)
// A download through a pipe, written in small pieces by another thread and
// read through the line-end buffer, as the reference host reads standard
// input: the host's thread hands on what it has whenever the pipe runs dry.
Outcome ThroughPipe(const std::string& download, HostThread thread)
{
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    std::thread writer([&download, in = ends[1]] {
        constexpr std::size_t kPiece = 1000;
        for (std::size_t at = 0; at < download.size(); at += kPiece) {
            const std::size_t size = std::min(kPiece, download.size() - at);
            if (write(in, download.data() + at, size) != static_cast<ssize_t>(size)) break;
        }
        close(in);
    });
    LineEndBuffer input(ends[0], LineEnds::Repair);
    const ThreadCase c{"Pipe", download, 0, kNever, false, 0, kNever};
    Outcome outcome = Import(c, input, thread);
    writer.join();
    close(ends[0]);
    return outcome;
}

TEST(HostThread, PipeWrittenInPiecesGivesTheSame)
{
    for (const std::string& download : {kLong, kCut}) {
        const Outcome shared = ThroughPipe(download, HostThread::Shared);
        const Outcome own = ThroughPipe(download, HostThread::Own);
        ExpectSame(shared, own);
        EXPECT_GT(own.records.size(), 400u);
    }
}
#endif

}  // namespace

}  // namespace r326
