#pragma once
// An index of names kept elsewhere (the entries of a list): it holds only
// each name's hash and its entry's number, 8 bytes a slot, and asks the
// list for a name when two hashes match. Open addressing with linear
// probing; the slots double when half of them are taken, so a name costs
// 16 to 32 bytes here.
//
// Up to 2^32 - 1 entries.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace r326 {

class NameIndex {
public:
    // What Find gives for a name not in the index.
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

    // The entry of `name`, or kAbsent; `nameOf(entry)` is the name of an
    // entry indexed before.
    template <class NameOf>
    std::size_t Find(std::string_view name, NameOf nameOf) const
    {
        if (slots_.empty()) return kAbsent;
        const std::uint32_t hash = Hash(name);
        for (std::size_t at = hash & Mask();; at = (at + 1) & Mask()) {
            const Slot& slot = slots_[at];
            if (slot.entry == kFree) return kAbsent;
            if (slot.hash == hash && nameOf(std::size_t{slot.entry}) == name) return slot.entry;
        }
    }

    // Indexes `entry` under `name`, which Find does not have.
    void Add(std::string_view name, std::size_t entry);

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = kFree;
    };
    // The entry number of a free slot.
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;

    static std::uint32_t Hash(std::string_view name);
    std::size_t Mask() const { return slots_.size() - 1; }
    void Place(Slot slot);
    void Grow();

    std::vector<Slot> slots_;  // a power of two of them, or none
    std::size_t used_ = 0;
};

}  // namespace r326
