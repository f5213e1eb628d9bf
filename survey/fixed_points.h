#pragma once
// The points of known coordinates a job is given: the given stations
// (--station, --stations) and the control points, by name, a given station
// before a control point of its name. Built once from the tables, then
// looked up for every name the survey meets, so a lookup of a name that is
// not there mostly reads the index alone.
//
// Memory: a NameIndex (8-byte slots of the name's hash and the entry's
// number, at most half full: 16 to 32 bytes a point) and, for up
// to `inMemory` points, their entries (kFixedEntryBytes each). A larger
// table keeps its entries in a temporary file (SpillFile, in TMPDIR) and
// reads them back a block at a time where a name's hash bits match, the
// kCachedFixedBlocks blocks read last kept: a job given 50,000 stations
// holds some 1 MB of them, not their table. A temporary file that cannot
// be written or read is a Failure (ErrorKind::Io), as SpillFile throws it.
//
// Not for two threads at once: a lookup may read a block into the cache.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "survey/control_points.h"
#include "survey/name_index.h"
#include "survey/station_coordinates.h"
#include "text/spill_file.h"

namespace r326 {

// A given station (its coordinates and orientation as given) or a control
// point (its coordinates; no orientation).
struct FixedPoint {
    StationCoordinates coordinates;
    bool given = false;  // a given station, not a control point
};

// The bytes of one entry: the name (up to kFixedNameBytes) with its
// length, four coordinates and two flags.
inline constexpr std::size_t kFixedNameBytes = 31;
inline constexpr std::size_t kFixedEntryBytes = 72;
// Tables of up to this many points keep their entries in memory (some
// 300 KB): a small job makes no temporary file.
inline constexpr std::size_t kFixedPointsInMemory = 4096;
// Entries in one block of the temporary file (4,032 bytes).
inline constexpr std::size_t kFixedBlockEntries = 56;
// Blocks of the temporary file kept in memory, the least recently used
// read over first (some 32 KB).
inline constexpr std::size_t kCachedFixedBlocks = 8;

class FixedPoints {
public:
    // Indexes `stations`, then the control points of `control` whose name
    // no station has. A name longer than kFixedNameBytes, which no
    // record's name is, is left out.
    FixedPoints(const StationTable& stations, const ControlTable& control,
                std::size_t inMemory = kFixedPointsInMemory);
    FixedPoints(const FixedPoints&) = delete;
    FixedPoints& operator=(const FixedPoints&) = delete;

    // The point of that name (UTF-8, as the tables hold it), or none.
    std::optional<FixedPoint> Find(std::string_view name) const;

    // Points indexed.
    std::size_t Size() const { return count_; }
    // The tables were not both empty (a name left out counts).
    bool AnyGiven() const { return anyGiven_; }
    // The entries are in a temporary file, not in memory.
    bool Spilled() const { return file_ != nullptr; }

private:
    struct CachedBlock {
        std::uint64_t block = kNoBlock;
        std::uint64_t used = 0;  // the lookup that read it last
        std::array<char, kFixedBlockEntries * kFixedEntryBytes> bytes{};
    };
    static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

    void Add(std::string_view name, const FixedPoint& point);
    // Sends the entries gathered so far to the file.
    void Flush();
    // The bytes of entry `index`.
    const char* Entry(std::size_t index) const;

    NameIndex index_;  // each name's hash and entry number
    std::vector<char> entries_;         // in memory, or gathered for the file's next block
    std::unique_ptr<SpillFile> file_;   // beyond `inMemory` points
    std::size_t count_ = 0;
    bool anyGiven_ = false;
    mutable std::array<CachedBlock, kCachedFixedBlocks> cache_;
    mutable std::uint64_t lookups_ = 0;
};

}  // namespace r326
