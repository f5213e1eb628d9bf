#include "reference_host/pipelined_writer.h"

#include <utility>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace r326 {

void PipelinedWriter::Batch::Clear()
{
    entries.clear();
    text.clear();
    headers.clear();
}

PipelinedWriter::PipelinedWriter(RecordWriter& writer) : writer_(writer)
{
    filling_.entries.reserve(kRowBatchEntries);
    // A POSIX thread (winpthreads on Windows) so that its stack can be
    // bounded: a default stack is 8 MB of the process's data.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kFormatterStackBytes);
    // No thread (memory or the process's threads ran out): every call goes
    // to the writer on the caller's thread, the same bytes.
    threaded_ = pthread_create(&thread_, &attributes, &PipelinedWriter::ThreadMain, this) == 0;
    pthread_attr_destroy(&attributes);
}

PipelinedWriter::~PipelinedWriter()
{
    if (threaded_) Stop();
}

void* PipelinedWriter::ThreadMain(void* writer)
{
    static_cast<PipelinedWriter*>(writer)->Work();
    return nullptr;
}

void PipelinedWriter::Work()
{
    try {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || finishing_ || !queued_.empty(); });
                if (stopping_ || queued_.empty()) break;
                batch = std::move(queued_.front());
                queued_.pop_front();
            }
            changed_.notify_all();
            WriteBatch(batch);
            batch.Clear();
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(batch));
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        hasFailure_.store(true, std::memory_order_release);
#if !defined(_WIN32)
        constexpr char kWake = 1;
        if (wake_ >= 0) {
            const ssize_t written = write(wake_, &kWake, 1);
            (void)written;
        }
#endif
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

void PipelinedWriter::WriteBatch(const Batch& batch)
{
    const auto text = [&batch](TextSpan span) {
        return std::string_view(batch.text.data() + span.offset, span.size);
    };
    for (const Entry& entry : batch.entries) {
        switch (entry.kind) {
        case EntryKind::Header: writer_.Header(batch.headers[entry.header]); break;
        case EntryKind::Record:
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
    TextSpan span{static_cast<std::uint32_t>(filling_.text.size()),
                  static_cast<std::uint32_t>(text.size())};
    filling_.text.append(text);
    return span;
}

void PipelinedWriter::Header(const DownloadMetadata& metadata)
{
    if (hasFailure_.load(std::memory_order_acquire)) ThrowIfFailed();
    if (!threaded_) {
        writer_.Header(metadata);
        return;
    }
    Entry& entry = filling_.entries.emplace_back();
    entry.kind = EntryKind::Header;
    entry.header = filling_.headers.size();
    filling_.headers.push_back(metadata);
    Filled();
}

void PipelinedWriter::Write(const OutputRecord& output)
{
    if (hasFailure_.load(std::memory_order_acquire)) ThrowIfFailed();
    if (!threaded_) {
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
    Filled();
}

void PipelinedWriter::Station(const OutputStation& station)
{
    if (hasFailure_.load(std::memory_order_acquire)) ThrowIfFailed();
    if (!threaded_) {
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
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = wake;
}

void PipelinedWriter::Filled()
{
    if (filling_.entries.size() == kRowBatchEntries) HandOver();
}

void PipelinedWriter::HandOver()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_ || queued_.size() < kQueuedRowBatches; });
    if (done_) {
        lock.unlock();
        ThrowIfFailed();
        return;
    }
    queued_.push_back(std::move(filling_));
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        filling_ = Batch();
        filling_.entries.reserve(kRowBatchEntries);
    }
    lock.unlock();
    changed_.notify_all();
}

void PipelinedWriter::Drain()
{
    if (hasFailure_.load(std::memory_order_acquire)) ThrowIfFailed();
    if (!threaded_) return;
    if (!filling_.entries.empty()) HandOver();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return done_; });
    }
    pthread_join(thread_, nullptr);
    threaded_ = false;
    ThrowIfFailed();
}

void PipelinedWriter::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    pthread_join(thread_, nullptr);
}

void PipelinedWriter::ThrowIfFailed()
{
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = failure_;
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace r326
