#pragma once
// The marks of a large job, kept out of memory: up to kMarksInMemory in a
// buffer, the rest in an unnamed temporary file in the temporary folder
// (text/spill_file.h), removed when the store or the run ends. Memory stays
// the same whatever the size of the job; the file takes 40 bytes a mark.

#include <cstddef>
#include <vector>

#include "plan/plan_model.h"
#include "text/spill_file.h"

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

    // Appends a mark. Throws Failure (ErrorKind::Io: "cannot keep the
    // plan's points: ", then what failed, the folder and the system's
    // reason) when the temporary file cannot be made or written.
    void Add(const PlanMark& mark);
    std::size_t Count() const { return count_; }

    // Every mark added, in order of Add; throws Failure (ErrorKind::Io)
    // when the file cannot be read back.
    void Visit(const std::function<void(const PlanMark&)>& visit) const override;

private:
    std::vector<PlanMark> buffer_;  // the marks after those in file_
    SpillFile file_{"cannot keep the plan's points"};
    std::size_t count_ = 0;
};

}  // namespace r326
