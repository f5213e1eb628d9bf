/*
 * Packs each point into a fixed-size record and finds it again by name through an index of record
 * numbers. The constructor does all the adding: records gather in one buffer, which either stays
 * as the table or is appended to a temporary file in batches. A lookup asks the index, which
 * compares names through the records themselves, read from the buffer or through a small block
 * cache.
 */
#include "survey/fixed_points.h"

#include <algorithm>
#include <cstring>

namespace r326 {

namespace {

// Where an entry keeps its parts.
constexpr std::size_t kLengthAt = kFixedNameBytes;
// The 31 name bytes and the length byte end at 32; four doubles then reach 64, where the flags
// start.
constexpr std::size_t kCoordinatesAt = 32;
constexpr std::size_t kHasOrientationAt = 64;
constexpr std::size_t kGivenAt = 65;
// Blocks gathered before they go to the temporary file in one write.
constexpr std::size_t kBlocksPerWrite = 16;
constexpr std::size_t kBlockBytes = kFixedBlockEntries * kFixedEntryBytes;

// The view points into the entry's bytes, so it holds only until a later read reuses that cache
// block.
std::string_view NameIn(const char* entry)
{
    return std::string_view(entry, static_cast<unsigned char>(entry[kLengthAt]));
}

FixedPoint PointIn(const char* entry)
{
    FixedPoint point;
    double values[4];
    // Copied rather than cast, since a char buffer promises no alignment for doubles.
    std::memcpy(values, entry + kCoordinatesAt, sizeof values);
    point.coordinates.easting = values[0];
    point.coordinates.northing = values[1];
    point.coordinates.height = values[2];
    point.coordinates.orientation = values[3];
    point.coordinates.hasOrientation = entry[kHasOrientationAt] != 0;
    point.given = entry[kGivenAt] != 0;
    return point;
}

void Encode(std::string_view name, const FixedPoint& point, char* entry)
{
    std::memset(entry, 0, kFixedEntryBytes);
    std::memcpy(entry, name.data(), name.size());
    entry[kLengthAt] = static_cast<char>(name.size());
    const double values[4] = {point.coordinates.easting, point.coordinates.northing,
                              point.coordinates.height, point.coordinates.orientation};
    std::memcpy(entry + kCoordinatesAt, values, sizeof values);
    entry[kHasOrientationAt] = point.coordinates.hasOrientation ? 1 : 0;
    entry[kGivenAt] = point.given ? 1 : 0;
}

}  // namespace

FixedPoints::FixedPoints(const StationTable& stations, const ControlTable& control,
                         std::size_t inMemory)
    : anyGiven_(!stations.empty() || !control.empty())
{
    // An upper bound: a name in both tables counts twice, though it is added once.
    const std::size_t most = stations.size() + control.size();
    if (most > inMemory) {
        file_ = std::make_unique<SpillFile>("cannot keep the given points");
        entries_.reserve(kBlocksPerWrite * kBlockBytes);
    } else {
        entries_.reserve(most * kFixedEntryBytes);
    }
    for (const auto& [name, given] : stations) Add(name, {given, true});
    for (const auto& [name, point] : control) {
        if (stations.count(name) != 0) continue;
        FixedPoint fixed;
        fixed.coordinates.easting = point.easting;
        fixed.coordinates.northing = point.northing;
        fixed.coordinates.height = point.height;
        Add(name, fixed);
    }
    if (file_) {
        Flush();
        entries_ = {};
    }
}

void FixedPoints::Add(std::string_view name, const FixedPoint& point)
{
    if (name.size() > kFixedNameBytes) return;
    const std::size_t at = entries_.size();
    entries_.resize(at + kFixedEntryBytes);
    Encode(name, point, entries_.data() + at);
    // The number is also the entry's position in the buffer or file, so entries must be appended
    // in index order.
    index_.Add(name, count_);
    ++count_;
    // A batch is 16 * 56 = 896 whole entries, so the size meets the limit exactly.
    if (file_ && entries_.size() == kBlocksPerWrite * kBlockBytes) Flush();
}

void FixedPoints::Flush()
{
    if (!entries_.empty()) file_->Append(entries_.data(), entries_.size());
    entries_.clear();
}

const char* FixedPoints::Entry(std::size_t index) const
{
    if (!file_) return entries_.data() + std::size_t{index} * kFixedEntryBytes;
    const std::uint64_t block = index / kFixedBlockEntries;
    // Entry 130 is in block 2, at (130 - 112) * 72 = 1296 bytes.
    const std::size_t within = (index % kFixedBlockEntries) * kFixedEntryBytes;
    CachedBlock* oldest = &cache_[0];
    for (CachedBlock& cached : cache_) {
        if (cached.block == block) {
            cached.used = lookups_;
            return cached.bytes.data() + within;
        }
        // Unread blocks keep used at 0, below any lookup's number, so they are filled first.
        if (cached.used < oldest->used) oldest = &cached;
    }
    const std::uint64_t offset = block * kBlockBytes;
    // The file's last block may be short.
    const std::uint64_t bytes = std::min<std::uint64_t>(kBlockBytes, file_->Size() - offset);
    // If the read throws, the half-overwritten bytes must not match a later lookup.
    oldest->block = kNoBlock;  // until the read succeeds
    file_->Read(offset, oldest->bytes.data(), static_cast<std::size_t>(bytes));
    oldest->block = block;
    oldest->used = lookups_;
    return oldest->bytes.data() + within;
}

std::optional<FixedPoint> FixedPoints::Find(std::string_view name) const
{
    if (name.size() > kFixedNameBytes || count_ == 0) return std::nullopt;
    ++lookups_;
    const std::size_t entry =
        index_.Find(name, [this](std::size_t at) { return NameIn(Entry(at)); });
    if (entry == NameIndex::kAbsent) return std::nullopt;
    return PointIn(Entry(entry));
}

}  // namespace r326
