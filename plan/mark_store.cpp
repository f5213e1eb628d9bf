/*
 * Keeps marks in the order added: Add moves a full buffer to the temporary file, and Visit reads
 * the file in chunks, then the buffer.
 */
#include "plan/mark_store.h"

#include <algorithm>
#include <cstdint>

namespace r326 {

void MarkStore::Add(const PlanMark& mark)
{
    if (buffer_.size() >= kMarksInMemory) {
        file_.Append(buffer_.data(), buffer_.size() * sizeof(PlanMark));
        buffer_.clear();
    }
    buffer_.push_back(mark);
    ++count_;
}

void MarkStore::Visit(const std::function<void(const PlanMark&)>& visit) const
{
    // After 20000 adds, 16384 marks are in the file and the last 3616 in the buffer.
    const std::size_t spilled = count_ - buffer_.size();
    if (spilled > 0) {
        std::vector<PlanMark> chunk(std::min(spilled, kMarksReadAtOnce));
        for (std::size_t done = 0; done < spilled;) {
            const std::size_t want = std::min(spilled - done, chunk.size());
            file_.Read(std::uint64_t{done} * sizeof(PlanMark), chunk.data(), want * sizeof(PlanMark));
            for (std::size_t i = 0; i < want; ++i) visit(chunk[i]);
            done += want;
        }
    }
    for (const PlanMark& mark : buffer_) visit(mark);
}

}  // namespace r326
