#pragma once
// The records --adjust and --fit-to hold until the adjustment or the fit is
// done, with the code in effect for each, the survey's coordinates of its
// point and the job's line of its point block: in a temporary file, so that memory stays flat however
// long the job (kHeldBytesPerRecord each in memory only when no temporary
// file can be made), and read back in the order they came.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/imp_pol_data.h"
#include "survey/point_coordinates.h"

namespace r326 {

// The memory a record held in memory takes at most (its code short), on 64
// and 32 bits.
inline constexpr std::size_t kHeldBytesPerRecord = 400;

class HeldRecords {
public:
    HeldRecords() = default;
    HeldRecords(const HeldRecords&) = delete;
    HeldRecords& operator=(const HeldRecords&) = delete;
    ~HeldRecords();

    // Holds one more. A temporary file that cannot be written is a Failure
    // (ErrorKind::Io).
    void Append(const ImpPolData& record, const std::string& code, const PointCoordinates& surveyed,
                std::uint64_t line);
    std::size_t Size() const { return size_; }
    // Reads the records back from the first: Rewind, then Next Size() times.
    void Rewind();
    void Next(ImpPolData& record, std::string& code, PointCoordinates& surveyed, std::uint64_t& line);
    // Forgets every record (the temporary file goes with it).
    void Clear();

private:
    struct InMemory {
        ImpPolData record;
        std::string code;
        PointCoordinates surveyed;
        std::uint64_t line;
    };

    bool triedFile_ = false;
    std::FILE* file_ = nullptr;  // nullptr: the records are in `memory_`
    std::vector<InMemory> memory_;
    std::size_t size_ = 0;
    std::size_t next_ = 0;
};

}  // namespace r326
