/*
 * Queues rows for the wrapped writer: the caller's thread copies each header, record and station
 * into `filling_`, and a worker thread replays full batches in order through WriteBatch. Queues
 * decides at each such call whether to queue or to call the writer directly, and Filled hands a
 * batch over once it is full. Drain ends the queued phase, so AddPoint and EndPoints, which don't
 * drain themselves, need BeginPoints called first.
 */
#include "reference_host/pipelined_writer.h"

#include <utility>

#include "reference_host/pipelined_sink.h"

namespace r326 {

// All three go together: the entries hold offsets into `text` and indexes into `headers`.
void PipelinedWriter::Batch::clear()
{
    entries.clear();
    text.clear();
    headers.clear();
}

PipelinedWriter::PipelinedWriter(RecordWriter& writer)
    : writer_(writer),
      worker_(kQueuedRowBatches, [this](Batch& batch) { WriteBatch(batch); }, [this] { WakeCaller(); })
{
    filling_.entries.reserve(kRowBatchEntries);
    // A POSIX thread (winpthreads on Windows) so that its stack can be
    // bounded. No thread (memory or the process's threads ran out): every
    // call goes to the writer on the caller's thread, the same bytes.
    worker_.Start(kFormatterStackBytes);
}

PipelinedWriter::~PipelinedWriter()
{
    worker_.Stop();
}

void PipelinedWriter::WakeCaller()
{
    WriteWakeByte(wake_.load());
}

void PipelinedWriter::WriteBatch(const Batch& batch)
{
    // The views point into the batch, so they hold only until it is cleared.
    const auto text = [&batch](TextSpan span) {
        return std::string_view(batch.text.data() + span.offset, span.size);
    };
    for (const Entry& entry : batch.entries) {
        switch (entry.kind) {
        case EntryKind::Header: writer_.Header(batch.headers[entry.header]); break;
        case EntryKind::Record:
            // For a record, `name` carries the source. The precision pointer leads into the entry
            // itself, not to the caller's object.
            writer_.Write(OutputRecord{entry.record, text(entry.code), entry.point,
                                       entry.precise ? &entry.precision : nullptr,
                                       text(entry.name)});
            break;
        case EntryKind::Station:
            writer_.Station(OutputStation{text(entry.name), text(entry.code), entry.point});
            break;
        }
    }
}

PipelinedWriter::TextSpan PipelinedWriter::Keep(std::string_view text)
{
    // The offset is taken before the append: with 5 bytes kept, a 4-byte code gets {5, 4}. Offsets
    // survive a reallocation of `text`, which views would not.
    TextSpan span{static_cast<std::uint32_t>(filling_.text.size()),
                  static_cast<std::uint32_t>(text.size())};
    filling_.text.append(text);
    return span;
}

void PipelinedWriter::Header(const DownloadMetadata& metadata)
{
    if (!Queues()) {
        writer_.Header(metadata);
        return;
    }
    Entry& entry = filling_.entries.emplace_back();
    entry.kind = EntryKind::Header;
    // The index is read before the push, so a batch's first header gets 0.
    entry.header = filling_.headers.size();
    filling_.headers.push_back(metadata);
    Filled();
}

void PipelinedWriter::Write(const OutputRecord& output)
{
    if (!Queues()) {
        writer_.Write(output);
        return;
    }
    Entry& entry = filling_.entries.emplace_back();
    entry.kind = EntryKind::Record;
    entry.record = output.record;
    entry.point = output.point;
    entry.precise = output.precision != nullptr;
    if (entry.precise) entry.precision = *output.precision;
    entry.code = Keep(output.code);
    entry.name = Keep(output.source);
    // Comes last, since a full batch is handed away here and `entry` must not be used afterwards.
    Filled();
}

void PipelinedWriter::Station(const OutputStation& station)
{
    if (!Queues()) {
        writer_.Station(station);
        return;
    }
    Entry& entry = filling_.entries.emplace_back();
    entry.kind = EntryKind::Station;
    entry.point = station.mark;
    entry.name = Keep(station.name);
    entry.code = Keep(station.code);
    Filled();
}

void PipelinedWriter::JobMetadata(const std::string& key, const std::string& value)
{
    Drain();
    writer_.JobMetadata(key, value);
}

void PipelinedWriter::BeginPoints()
{
    Drain();
    writer_.BeginPoints();
}

void PipelinedWriter::AddPoint(const JobPoint& point)
{
    writer_.AddPoint(point);
}

void PipelinedWriter::EndPoints()
{
    writer_.EndPoints();
}

void PipelinedWriter::Finish()
{
    Drain();
    writer_.Finish();
}

void PipelinedWriter::WakeOnFailure(int wake)
{
    wake_.store(wake);
}

void PipelinedWriter::Filled()
{
    // Equality is enough: each queued call adds one entry and then tests.
    if (filling_.entries.size() == kRowBatchEntries) HandOver();
}

void PipelinedWriter::HandOver()
{
    if (!worker_.Hand(filling_)) {
        ThrowIfFailed();
        return;
    }
    filling_.entries.reserve(kRowBatchEntries);
}

void PipelinedWriter::Drain()
{
    // A repeated Drain returns here, as when Finish follows BeginPoints.
    if (!Queues()) return;
    // The last batch is seldom full: of 600 entries, 512 went in two batches and 88 go now.
    if (!filling_.entries.empty()) HandOver();
    worker_.Finish();
    // A failure in the last batches is certain to be known only after the wait above.
    ThrowIfFailed();
}

bool PipelinedWriter::Queues()
{
    // Tested before Running, or a worker ended by a failure would look like a missing thread and
    // rows would reach the failed writer.
    if (worker_.Failed()) ThrowIfFailed();
    return worker_.Running();
}

void PipelinedWriter::ThrowIfFailed()
{
    if (const std::exception_ptr failure = worker_.Failure()) std::rethrow_exception(failure);
}

}  // namespace r326
