/*
 * Fills the table that Find probes: Add makes room, then Place takes the first free slot from the
 * hash's position onward, wrapping at the end.
 */
#include "survey/name_index.h"

#include <functional>
#include <utility>

namespace r326 {

namespace {

// The slots of the first name.
constexpr std::size_t kFirstSlots = 16;

}  // namespace

std::uint32_t NameIndex::Hash(std::string_view name)
{
    const std::size_t hash = std::hash<std::string_view>{}(name);
    // Both halves of a 64-bit hash count.
    return static_cast<std::uint32_t>(hash ^ (static_cast<std::uint64_t>(hash) >> 32));
}

void NameIndex::Place(Slot slot)
{
    std::size_t at = slot.hash & Mask();
    while (slots_[at].entry != kFree) at = (at + 1) & Mask();
    slots_[at] = slot;
}

void NameIndex::Grow()
{
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    old.swap(slots_);
    // The mask has changed, so taken slots are placed anew by their stored hashes.
    for (const Slot& slot : old)
        if (slot.entry != kFree) Place(slot);
}

void NameIndex::Add(std::string_view name, std::size_t entry)
{
    // With 16 slots the ninth name (2 * 9 > 16) doubles them first, so a free slot remains to end
    // each probe.
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Place(Slot{Hash(name), static_cast<std::uint32_t>(entry)});
    ++used_;
}

}  // namespace r326
