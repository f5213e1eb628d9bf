// Rows formatted on a thread of their own: every call reaches the writer
// in order with the same values, the end after the rows, and a failure of
// the writer reaching the survey and stopping it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <poll.h>
#  include <unistd.h>
#endif

#include "reference_host/pipelined_writer.h"
#include "text/error_kind.h"

namespace r326 {

namespace {

// Keeps a line per call with every value it was given; fails at record
// `failAt` (1-based; 0: never).
class LoggingWriter final : public RecordWriter {
public:
    explicit LoggingWriter(std::size_t failAt = 0) : failAt_(failAt) {}
    void Header(const DownloadMetadata& metadata) override
    {
        std::string line = "header";
        for (const auto& [key, value] : metadata) line += " " + key + "=" + value;
        log.push_back(line);
    }
    void Write(const OutputRecord& r) override
    {
        if (failAt_ != 0 && ++records_ == failAt_)
            throw Failure{ErrorKind::Io, "cannot write 'out.csv': No space left on device"};
        char numbers[160];
        std::snprintf(numbers, sizeof numbers, " %.17g %d %.17g %.17g %.17g", r.record.SlopeDist,
                      r.point.known ? 1 : 0, r.point.easting, r.point.northing, r.point.height);
        std::string line = "record " + std::string(r.record.StaName) + " " + r.record.PtName +
                           " [" + std::string(r.code) + "] [" + std::string(r.source) + "]" +
                           numbers;
        if (r.precision != nullptr) {
            std::snprintf(numbers, sizeof numbers, " sd %.17g %.17g %.17g", r.precision->sdEasting,
                          r.precision->sdNorthing, r.precision->bearing);
            line += numbers;
        }
        log.push_back(line);
    }
    void Station(const OutputStation& s) override
    {
        char mark[80];
        std::snprintf(mark, sizeof mark, " %d %.17g", s.mark.known ? 1 : 0, s.mark.easting);
        log.push_back("station " + std::string(s.name) + " [" + std::string(s.code) + "]" + mark);
    }
    void JobMetadata(const std::string& key, const std::string& value) override
    {
        log.push_back("metadata " + key + "=" + value);
    }
    void BeginPoints() override { log.push_back("points"); }
    void AddPoint(const JobPoint& point) override { log.push_back("point " + point.name); }
    void EndPoints() override { log.push_back("end of points"); }
    void Finish() override { log.push_back("finish"); }

    std::vector<std::string> log;

private:
    std::size_t failAt_;
    std::size_t records_ = 0;
};

// Records in all: several full batches and a part of one, with a station
// after every tenth record.
constexpr std::size_t kRecords = 5 * kRowBatchEntries + 17;
constexpr std::size_t kRecordsPerStation = 10;

// Hands `writer` a header, kRecords records with their stations, and the
// end. Every value lives in buffers that the next call overwrites, as the
// survey's do.
void WriteJob(RecordWriter& writer)
{
    writer.Header({{"JOB", "Bridge"}, {"INS", "R-326N"}});
    ImpPolData record{};
    std::string code;
    std::string source;
    PointCoordinates point;
    PointPrecision precision;
    std::string station;
    for (std::size_t i = 0; i < kRecords; ++i) {
        station = "ST" + std::to_string(i / kRecordsPerStation);
        std::snprintf(record.StaName, sizeof record.StaName, "%s", station.c_str());
        std::snprintf(record.PtName, sizeof record.PtName, "P%zu", i);
        record.SlopeDist = 10.0 + 0.001 * static_cast<double>(i);
        code = i % 3 == 0 ? "" : "KERB" + std::to_string(i % 7);
        source = i % 2 == 0 ? "" : "day" + std::to_string(i % 5) + ".txt";
        point = PointCoordinates{i % 4 != 0, 1000.5 + static_cast<double>(i), 2000.25, 0.125};
        precision = PointPrecision{0.001 * static_cast<double>(i), 0.002, 0.003, 0.004, 0.005, 12.5};
        writer.Write(OutputRecord{record, code, point, i % 5 == 0 ? &precision : nullptr, source});
        if ((i + 1) % kRecordsPerStation == 0) {
            const std::string stationCode = "S" + std::to_string(i % 3);
            writer.Station(OutputStation{station, stationCode,
                                         PointCoordinates{true, 500.0 + static_cast<double>(i), 0, 0}});
        }
    }
    writer.JobMetadata("datum", "ST0 fixed");
    writer.BeginPoints();
    for (const char* name : {"P1", "P2", "ST0"}) {
        JobPoint listed;
        listed.name = name;
        writer.AddPoint(listed);
    }
    writer.EndPoints();
    writer.Finish();
}

TEST(PipelinedWriter, HandsOnEveryCallInOrderWithItsValues)
{
    LoggingWriter direct;
    WriteJob(direct);
    LoggingWriter staged;
    {
        PipelinedWriter writer(staged);
        WriteJob(writer);
    }
    ASSERT_EQ(staged.log.size(), 1 + kRecords + kRecords / kRecordsPerStation + 7);
    EXPECT_EQ(staged.log, direct.log);
    EXPECT_EQ(staged.log[0], "header JOB=Bridge INS=R-326N");
    EXPECT_EQ(staged.log[2], "record ST0 P1 [KERB1] [day1.txt] 10.000999999999999 1 1001.5 2000.25 0.125");
    EXPECT_EQ(staged.log[6], "record ST0 P5 [KERB5] [day0.txt] 10.005000000000001 1 1005.5 2000.25 0.125"
                             " sd 0.0050000000000000001 0.002 12.5");
    EXPECT_EQ(staged.log[11], "station ST0 [S0] 1 509");
    EXPECT_EQ(staged.log[staged.log.size() - 7], "metadata datum=ST0 fixed");
    EXPECT_EQ(staged.log[staged.log.size() - 6], "points");
    EXPECT_EQ(staged.log[staged.log.size() - 3], "point ST0");
    EXPECT_EQ(staged.log[staged.log.size() - 2], "end of points");
    EXPECT_EQ(staged.log.back(), "finish");
}

// The survey goes on handing rows over while the writer fails on its
// thread: the failure reaches it at a later call, the writer gets no call
// after its failure, and every later call fails the same way.
TEST(PipelinedWriter, AFailureOfTheWriterStopsTheSurvey)
{
    constexpr std::size_t kFailAt = kRowBatchEntries + 3;
    LoggingWriter failing(kFailAt);
    PipelinedWriter writer(failing);
    std::size_t thrown = 0;
    try {
        WriteJob(writer);
    } catch (const Failure& failure) {
        ++thrown;
        EXPECT_EQ(failure.kind, ErrorKind::Io);
        EXPECT_EQ(failure.message, "cannot write 'out.csv': No space left on device");
    }
    EXPECT_EQ(thrown, 1u);
    const std::vector<std::string> log = failing.log;
    // The header, the records before the failing one and their stations.
    EXPECT_EQ(log.size(), 1 + (kFailAt - 1) + (kFailAt - 1) / kRecordsPerStation);
    EXPECT_EQ(log.back(), "record ST25 P257 [KERB5] [day2.txt] 10.257 1 1257.5 2000.25 0.125");
    EXPECT_THROW(writer.Write(OutputRecord{ImpPolData{}, "", PointCoordinates{}}), Failure);
    EXPECT_THROW(writer.Finish(), Failure);
    EXPECT_EQ(failing.log, log);
}

#if !defined(_WIN32)
// An import blocked reading its input learns of the failure at once: the
// descriptor it waits on becomes readable.
TEST(PipelinedWriter, AFailureWakesAnImportWaitingForItsInput)
{
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    LoggingWriter failing(2);
    {
        PipelinedWriter writer(failing);
        writer.WakeOnFailure(wake[1]);
        const ImpPolData record{};
        for (std::size_t i = 0; i < kRowBatchEntries; ++i)
            writer.Write(OutputRecord{record, "", PointCoordinates{}});
        pollfd wait{wake[0], POLLIN, 0};
        constexpr int kPatienceMs = 10000;  // far beyond the thread's two records
        EXPECT_EQ(poll(&wait, 1, kPatienceMs), 1);
        EXPECT_THROW(writer.Write(OutputRecord{record, "", PointCoordinates{}}), Failure);
    }
    EXPECT_EQ(failing.log.size(), 1u);
    close(wake[0]);
    close(wake[1]);
}
#endif

TEST(PipelinedWriter, AnAbandonedRunStopsItsThreadWithoutFinishing)
{
    LoggingWriter kept;
    {
        PipelinedWriter writer(kept);
        const ImpPolData record{};
        for (std::size_t i = 0; i < 3 * kRowBatchEntries; ++i)
            writer.Write(OutputRecord{record, "", PointCoordinates{}});
    }  // a failed run: the writer goes without Finish
    EXPECT_LE(kept.log.size(), 3 * kRowBatchEntries);
    for (const std::string& line : kept.log) EXPECT_NE(line, "finish");
}

}  // namespace

}  // namespace r326
