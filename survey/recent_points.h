#pragma once
// A bounded memory of named points: the most recently stored `capacity`
// names, each with the last value stored under it. Storing a name makes it
// the most recent; beyond the capacity the least recent name is forgotten.
//
// The memory is flat: `capacity` entries in one array, linked by index from
// the least recent to the most recent, and a table of entry indices with
// open addressing (linear probing, at most half full). Both grow with the
// names stored, up to the capacity; once it is reached, storing and
// finding allocate nothing (beyond what copying a Value does).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace r326 {

// A name as the memory keeps it: up to kNameBytes bytes in place, with its
// length, in 32 bytes. A record's names are at most 15 Latin-1 characters,
// 30 bytes as UTF-8.
inline constexpr std::size_t kNameBytes = 31;
struct StoredName {
    char bytes[kNameBytes] = {};
    std::uint8_t length = 0;

    // False, and the name left empty, for a name longer than kNameBytes.
    bool Set(std::string_view name)
    {
        length = 0;
        if (name.size() > kNameBytes) return false;
        std::memcpy(bytes, name.data(), name.size());
        length = static_cast<std::uint8_t>(name.size());
        return true;
    }
    std::string_view View() const { return std::string_view(bytes, length); }
};

template <class Value>
class RecentPoints {
public:
    // Entries are linked by 32-bit indices.
    static constexpr std::size_t kMaxCapacity = std::size_t{1} << 30;

    // `capacity` from 1 to kMaxCapacity (0 is taken as 1, more as kMaxCapacity).
    explicit RecentPoints(std::size_t capacity)
        : capacity_(capacity < 1 ? 1 : capacity > kMaxCapacity ? kMaxCapacity : capacity)
    {
        slots_.assign(kFirstSlots, kNone);
    }

    // Stores `value` under `name`, replacing what was stored before. A name
    // longer than kNameBytes is not stored.
    void Put(std::string_view name, const Value& value)
    {
        if (name.size() > kNameBytes) return;
        std::size_t slot = SlotOf(name);
        if (slots_[slot] != kNone) {
            Entry& entry = entries_[slots_[slot]];
            entry.value = value;
            MakeNewest(slots_[slot]);
            return;
        }
        std::uint32_t index = 0;
        if (entries_.size() < capacity_) {
            if (entries_.size() == entries_.capacity())
                entries_.reserve(std::min(capacity_, std::max(kFirstSlots, 2 * entries_.size())));
            index = static_cast<std::uint32_t>(entries_.size());
            entries_.emplace_back();
            if (2 * entries_.size() > slots_.size()) {
                Rehash(2 * slots_.size());
                slot = SlotOf(name);
            }
        } else {
            // The least recent entry is forgotten and takes the new name.
            index = oldest_;
            Unlink(index);
            RemoveSlot(SlotOf(entries_[index].name.View()));
            forgotten_ = true;
            slot = SlotOf(name);  // the removal may have moved the free slot
        }
        Entry& entry = entries_[index];
        entry.name.Set(name);
        entry.value = value;
        slots_[slot] = index;
        LinkNewest(index);
        ++size_;
    }

    // The value stored under `name`, or nullptr when none is remembered.
    const Value* Find(std::string_view name) const
    {
        if (name.size() > kNameBytes) return nullptr;
        const std::uint32_t index = slots_[SlotOf(name)];
        return index == kNone ? nullptr : &entries_[index].value;
    }

    // The least recent value and its name (into `name`), which the next
    // Put of a new name forgets once the memory is full; nullptr when empty.
    Value* Oldest(std::string_view& name)
    {
        if (oldest_ == kNone) return nullptr;
        name = entries_[oldest_].name.View();
        return &entries_[oldest_].value;
    }

    // Calls visit(name, value) for every name, least recent first; the
    // values may change, the order does not.
    template <class Visit>
    void ForEach(Visit visit)
    {
        for (std::uint32_t index = oldest_; index != kNone; index = entries_[index].newer)
            visit(entries_[index].name.View(), entries_[index].value);
    }

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    // True once any name has been forgotten.
    bool Forgotten() const { return forgotten_; }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    // Slots of a new memory; the table doubles while it would be more than half full.
    static constexpr std::size_t kFirstSlots = 16;
    // FNV-1a, 64 bits.
    static constexpr std::uint64_t kHashBasis = 14695981039346656037ull;
    static constexpr std::uint64_t kHashPrime = 1099511628211ull;

    // The hash is not kept: recomputing it from the name is cheap, and a
    // smaller entry keeps more of the memory in the cache.
    struct Entry {
        StoredName name;
        std::uint32_t older = kNone;  // the next less recent entry
        std::uint32_t newer = kNone;  // the next more recent entry
        Value value{};
    };

    static std::uint64_t Hash(std::string_view name)
    {
        std::uint64_t hash = kHashBasis;
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= kHashPrime;
        }
        return hash;
    }

    std::size_t Home(std::string_view name) const
    {
        return static_cast<std::size_t>(Hash(name)) & (slots_.size() - 1);
    }

    // The slot holding `name`, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view name) const
    {
        std::size_t slot = Home(name);
        while (slots_[slot] != kNone) {
            if (entries_[slots_[slot]].name.View() == name) return slot;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        return slot;
    }

    // Empties `slot` and moves later entries of its probe run back, so that
    // every entry stays reachable from its home slot without tombstones.
    void RemoveSlot(std::size_t slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t hole = slot;
        std::size_t next = (hole + 1) & mask;
        while (slots_[next] != kNone) {
            const std::size_t home = Home(entries_[slots_[next]].name.View());
            // The entry at `next` may fill the hole when its home does not
            // lie cyclically in (hole, next].
            const bool homeAfterHole = ((next - home) & mask) < ((next - hole) & mask);
            if (!homeAfterHole) {
                slots_[hole] = slots_[next];
                hole = next;
            }
            next = (next + 1) & mask;
        }
        slots_[hole] = kNone;
        --size_;
    }

    // A table of `slots` slots holding every entry but the last one added,
    // which is not linked in yet.
    void Rehash(std::size_t slots)
    {
        slots_.assign(slots, kNone);
        for (std::uint32_t index = 0; index + 1 < entries_.size(); ++index)
            slots_[SlotOf(entries_[index].name.View())] = index;
    }

    void Unlink(std::uint32_t index)
    {
        Entry& entry = entries_[index];
        if (entry.older != kNone) entries_[entry.older].newer = entry.newer;
        else oldest_ = entry.newer;
        if (entry.newer != kNone) entries_[entry.newer].older = entry.older;
        else newest_ = entry.older;
        entry.older = entry.newer = kNone;
    }

    void LinkNewest(std::uint32_t index)
    {
        Entry& entry = entries_[index];
        entry.older = newest_;
        entry.newer = kNone;
        if (newest_ != kNone) entries_[newest_].newer = index;
        newest_ = index;
        if (oldest_ == kNone) oldest_ = index;
    }

    void MakeNewest(std::uint32_t index)
    {
        if (index == newest_) return;
        Unlink(index);
        LinkNewest(index);
    }

    std::size_t capacity_;
    std::vector<Entry> entries_;        // at most capacity_, in the order they were first used
    std::vector<std::uint32_t> slots_;  // entry indices by hash; kNone for an empty slot
    std::uint32_t oldest_ = kNone;
    std::uint32_t newest_ = kNone;
    std::size_t size_ = 0;
    bool forgotten_ = false;
};

}  // namespace r326
