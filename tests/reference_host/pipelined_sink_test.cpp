// Records handed to the outputs on a thread of their own: in order, each
// once, and a failure of the outputs reaching the import.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <poll.h>
#endif

#include "reference_host/pipelined_sink.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Keeps the point names, codes and lines it is given; fails at record
// `failAt`.
class KeepingSink final : public RecordSink {
public:
    explicit KeepingSink(std::size_t failAt = 0) : failAt_(failAt) {}
    void Add(const ImpPolData& record, std::string code, std::uint64_t line) override
    {
        if (failAt_ != 0 && names.size() + 1 == failAt_)
            throw Failure{ErrorKind::Io, "cannot write 'out.csv': No space left on device"};
        names.push_back(record.PtName);
        codes.push_back(std::move(code));
        lines.push_back(line);
    }
    void Finish() override { ++finished; }

    std::vector<std::string> names;
    std::vector<std::string> codes;
    std::vector<std::uint64_t> lines;
    int finished = 0;

private:
    std::size_t failAt_;
};

ImpPolData Point(std::size_t i)
{
    ImpPolData record{};
    std::snprintf(record.PtName, sizeof record.PtName, "P%zu", i);
    return record;
}

// Records in all: several full batches and a part of one.
constexpr std::size_t kRecords = 5 * kBatchRecords + 17;

TEST(PipelinedSink, HandsOnEveryRecordInOrderThenFinishes)
{
    KeepingSink kept;
    {
        PipelinedSink sink(kept);
        for (std::size_t i = 0; i < kRecords; ++i)
            sink.Add(Point(i), "C" + std::to_string(i % 7), 7 * i + 1);
        sink.Finish();
    }
    ASSERT_EQ(kept.names.size(), kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
        EXPECT_EQ(kept.names[i], "P" + std::to_string(i));
        EXPECT_EQ(kept.codes[i], "C" + std::to_string(i % 7));
        EXPECT_EQ(kept.lines[i], 7 * i + 1);
    }
    EXPECT_EQ(kept.finished, 1);
}

TEST(PipelinedSink, AFailureOfTheOutputsStopsTheImport)
{
    KeepingSink failing(kBatchRecords + 3);
    PipelinedSink sink(failing);
    bool thrown = false;
    try {
        for (std::size_t i = 0; i < kRecords; ++i) sink.Add(Point(i), "", 0);
        sink.Finish();
    } catch (const Failure& failure) {
        thrown = true;
        EXPECT_EQ(failure.kind, ErrorKind::Io);
        EXPECT_EQ(failure.message, "cannot write 'out.csv': No space left on device");
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(failing.names.size(), kBatchRecords + 2);
    EXPECT_EQ(failing.finished, 0);
}

#if !defined(_WIN32)
// The failure is known the moment the worker has it: the descriptor to wait
// on beside the input is readable, and the very next Add throws it, not
// the next full batch's.
TEST(PipelinedSink, AFailureReachesTheNextAddAndWakesAReaderAtOnce)
{
    KeepingSink failing(3);
    PipelinedSink sink(failing);
    for (std::size_t i = 0; i < kBatchRecords; ++i) sink.Add(Point(i), "", 0);
    pollfd wait{sink.FailureDescriptor(), POLLIN, 0};
    constexpr int kPatienceMs = 10000;  // far beyond the worker's three records
    ASSERT_EQ(poll(&wait, 1, kPatienceMs), 1);
    EXPECT_THROW(sink.Add(Point(kBatchRecords), "", 0), Failure);
    EXPECT_EQ(failing.names.size(), 2u);
}
#endif

TEST(PipelinedSink, AnAbandonedRunStopsItsThread)
{
    KeepingSink kept;
    {
        PipelinedSink sink(kept);
        for (std::size_t i = 0; i < 3 * kBatchRecords; ++i) sink.Add(Point(i), "", 0);
    }  // a failed import: the sink goes without Finish
    EXPECT_LE(kept.names.size(), 3 * kBatchRecords);
    EXPECT_EQ(kept.finished, 0);
}

}  // namespace

}  // namespace r326
