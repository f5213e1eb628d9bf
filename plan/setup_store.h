#pragma once
// The setups of a job past those the plan keeps whole, kept out of memory:
// up to kSetupsInMemory in a buffer, the rest in an unnamed temporary file
// in the temporary folder (text/spill_file.h), removed when the store or
// the run ends; 32 bytes a setup there. A mark given later to a setup in
// the file (an adjusted one) stays in memory beside it.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "plan/plan_model.h"
#include "text/spill_file.h"

namespace r326 {

// Setups held in memory before they go to the temporary file (128 KiB).
inline constexpr std::size_t kSetupsInMemory = 4096;
// Setups read back from the file at a time, from a multiple of it (32 KiB).
inline constexpr std::size_t kSetupsReadAtOnce = 1024;

class SetupStore final : public PlanSetups {
public:
    SetupStore() = default;
    SetupStore(const SetupStore&) = delete;
    SetupStore& operator=(const SetupStore&) = delete;

    // Appends a setup. Throws Failure (ErrorKind::Io: "cannot keep the
    // plan's stations: ", then what failed, the folder and the system's
    // reason) when the temporary file cannot be made or written.
    void Add(const PlanSetup& setup);
    // Gives setup `index` (below Count()) the ground mark `mark`.
    void SetMark(std::size_t index, const PointCoordinates& mark);

    std::size_t Count() const override { return spilled_ + buffer_.size(); }
    // Reads the setups around `index` back from the file when it lies there.
    const PlanSetup& At(std::size_t index) const override;

private:
    std::vector<PlanSetup> buffer_;  // the setups after those in file_
    SpillFile file_{"cannot keep the plan's stations"};
    std::size_t spilled_ = 0;        // setups in file_
    // Marks given to setups in the file since: easting and northing by index.
    std::map<std::size_t, std::pair<double, double>> marked_;
    // The setups read back last, from setup chunkStart_ on.
    mutable std::vector<PlanSetup> chunk_;
    mutable std::size_t chunkStart_ = 0;
};

}  // namespace r326
