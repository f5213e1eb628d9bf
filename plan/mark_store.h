#pragma once
// The marks of a large job, kept out of memory: up to kMarksInMemory in a
// buffer, the rest in an unnamed temporary file that the system removes
// when it is closed. Memory stays the same whatever the size of the job;
// the file takes 40 bytes a mark. Where no temporary file can be made the
// marks stay in memory.

#include <cstddef>
#include <cstdio>
#include <vector>

#include "plan/plan_model.h"

namespace r326 {

// Marks held in memory before they go to the temporary file (640 KiB).
inline constexpr std::size_t kMarksInMemory = 16384;
// Marks read back from the file at a time (160 KiB).
inline constexpr std::size_t kMarksReadAtOnce = 4096;

class MarkStore final : public PlanMarks {
public:
    MarkStore() = default;
    MarkStore(const MarkStore&) = delete;
    MarkStore& operator=(const MarkStore&) = delete;
    ~MarkStore() override;

    // Appends a mark. Throws Failure (ErrorKind::Io) when the temporary
    // file cannot be written.
    void Add(const PlanMark& mark);
    std::size_t Count() const { return count_; }

    // Every mark added, in order of Add.
    void Visit(const std::function<void(const PlanMark&)>& visit) const override;

private:
    void Spill();

    std::vector<PlanMark> buffer_;
    std::FILE* file_ = nullptr;  // the marks before those in buffer_
    bool noFile_ = false;        // no temporary file could be made: all stay in memory
    std::size_t spilled_ = 0;    // marks in the file
    std::size_t count_ = 0;
};

}  // namespace r326
