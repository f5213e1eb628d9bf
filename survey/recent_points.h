#pragma once
// A bounded memory of named points: the most recently stored `capacity`
// names, each with the last value stored under it. Storing a name makes it
// the most recent; beyond the capacity the least recent name is forgotten.
//
// The memory is flat: `capacity` names in one array, linked by index from
// the least recent to the most recent, their values in a second array at
// the same indices, and a table of open addressing (linear probing, at
// most half full) whose 64-bit slots each hold 32 bits of a name's hash
// beside its index. A probe reads a name only where the hash bits match,
// and a value only once its name is found, so looking up a name mostly
// stays within the table. All three grow with the names stored, up to the
// capacity (the entries take room for the whole capacity once they pass a
// sixteenth of it); once it is reached, storing and finding allocate
// nothing (beyond what copying a Value does).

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
        slots_.assign(kFirstSlots, kEmpty);
    }

    // Stores `value` under `name`, replacing what was stored before. A name
    // longer than kNameBytes is not stored.
    void Put(std::string_view name, const Value& value)
    {
        if (name.size() > kNameBytes) return;
        const std::uint32_t tag = TagOf(name);
        std::size_t slot = SlotOf(name, tag);
        if (slots_[slot] != kEmpty) {
            const std::uint32_t index = IndexIn(slots_[slot]);
            values_[index] = value;
            MakeNewest(index);
            return;
        }
        std::uint32_t index = 0;
        if (links_.size() < capacity_) {
            if (links_.size() == links_.capacity()) {
                const std::size_t entries =
                    kWholeAtFraction * links_.size() >= capacity_
                        ? capacity_
                        : std::min(capacity_, std::max(kFirstSlots, 2 * links_.size()));
                links_.reserve(entries);
                values_.reserve(entries);
            }
            index = static_cast<std::uint32_t>(links_.size());
            links_.emplace_back();
            values_.emplace_back();
            if (2 * links_.size() > slots_.size()) {
                Rehash(2 * slots_.size());
                slot = SlotOf(name, tag);
            }
        } else {
            // The least recent entry is forgotten and takes the new name.
            index = oldest_;
            Unlink(index);
            const std::string_view forgotten = links_[index].name.View();
            RemoveSlot(SlotOf(forgotten, TagOf(forgotten)));
            forgotten_ = true;
            slot = SlotOf(name, tag);  // the removal may have moved the free slot
        }
        links_[index].name.Set(name);
        values_[index] = value;
        slots_[slot] = SlotValue(tag, index);
        LinkNewest(index);
        ++size_;
    }

    // The value stored under `name`, or nullptr when none is remembered.
    const Value* Find(std::string_view name) const
    {
        if (name.size() > kNameBytes) return nullptr;
        const std::uint64_t slot = slots_[SlotOf(name, TagOf(name))];
        return slot == kEmpty ? nullptr : &values_[IndexIn(slot)];
    }

    // Starts bringing the table slot where a Find or Put of `name` begins
    // into the cache, so that the lookups of a run of names known ahead
    // wait for their slots at once instead of one after another. Changes
    // nothing the memory holds.
    void Prefetch(std::string_view name) const
    {
        if (name.size() <= kNameBytes) PrefetchSlot(Home(TagOf(name)));
    }

    // The same for the slots of the `count` least recent names, which the
    // next `count` Puts of new names forget once the memory is full
    // (nothing while it is not).
    void PrefetchForgotten(std::size_t count) const
    {
        if (links_.size() < capacity_) return;
        std::uint32_t index = oldest_;
        for (std::size_t i = 0; i < count && index != kNone; ++i, index = links_[index].newer)
            PrefetchSlot(Home(TagOf(links_[index].name.View())));
    }

    // The least recent value and its name (into `name`), which the next
    // Put of a new name forgets once the memory is full; nullptr when empty.
    Value* Oldest(std::string_view& name)
    {
        if (oldest_ == kNone) return nullptr;
        name = links_[oldest_].name.View();
        return &values_[oldest_];
    }

    // Calls visit(name, value) for every name, least recent first; the
    // values may change, the order does not.
    template <class Visit>
    void ForEach(Visit visit)
    {
        for (std::uint32_t index = oldest_; index != kNone; index = links_[index].newer)
            visit(links_[index].name.View(), values_[index]);
    }

    // Forgets every name, at a cost in the names held, not in the room:
    // the room stays for as many names again, and goes back to that of a
    // new memory when fewer than a quarter of it were held. Forgotten()
    // stays as it was.
    void Clear()
    {
        if (slots_.size() > kFirstSlots && 4 * size_ < slots_.size()) {
            slots_.assign(kFirstSlots, kEmpty);
            slots_.shrink_to_fit();
            links_ = {};
            values_ = {};
        } else {
            std::fill(slots_.begin(), slots_.end(), kEmpty);
            links_.clear();
            values_.clear();
        }
        oldest_ = newest_ = kNone;
        size_ = 0;
    }

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    // True once any name has been forgotten.
    bool Forgotten() const { return forgotten_; }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    // An empty slot: no entry has the index kNone.
    static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();
    // A slot holds the name's hash bits above the entry index.
    static constexpr int kTagShift = 32;
    // Slots of a new memory; the table doubles while it would be more than half full.
    static constexpr std::size_t kFirstSlots = 16;
    // The entries double as they fill until they hold 1/kWholeAtFraction of
    // the capacity, then take room for all of it at once: the pages are
    // touched as the names come either way, but the last four doublings'
    // copies (of 15/16 of the capacity's entries) and their fresh pages are
    // not made, and the room held at the last growth is 17/16 of the
    // capacity's entries in place of 3/2.
    static constexpr std::size_t kWholeAtFraction = 16;
    // FNV-1a, 64 bits.
    static constexpr std::uint64_t kHashBasis = 14695981039346656037ull;
    static constexpr std::uint64_t kHashPrime = 1099511628211ull;

    // An entry's name and its place in the order; its value is apart, in
    // values_, so that following the order and comparing names read 40
    // bytes an entry whatever the Value.
    struct Link {
        StoredName name;
        std::uint32_t older = kNone;  // the next less recent entry
        std::uint32_t newer = kNone;  // the next more recent entry
    };

    // The low 32 bits of the name's FNV-1a hash: they pick its home slot
    // (the table has at most 2^31 slots) and tell most other names apart
    // without reading them.
    static std::uint32_t TagOf(std::string_view name)
    {
        std::uint64_t hash = kHashBasis;
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= kHashPrime;
        }
        return static_cast<std::uint32_t>(hash);
    }

    static std::uint64_t SlotValue(std::uint32_t tag, std::uint32_t index)
    {
        return (std::uint64_t{tag} << kTagShift) | index;
    }
    static std::uint32_t TagIn(std::uint64_t slot)
    {
        return static_cast<std::uint32_t>(slot >> kTagShift);
    }
    static std::uint32_t IndexIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

    std::size_t Home(std::uint32_t tag) const { return tag & (slots_.size() - 1); }

    void PrefetchSlot(std::size_t slot) const
    {
#if defined(__GNUC__)
        const std::uint64_t* address = &slots_[slot];
        // GCC drops a prefetch whose address only a loop without side
        // effects computes (the name's hash); the empty asm keeps it.
        __asm__ volatile("" : "+r"(address));
        __builtin_prefetch(address);
#else
        (void)slot;
#endif
    }

    // The slot holding `name` (whose tag is `tag`), or the empty slot where it would go.
    std::size_t SlotOf(std::string_view name, std::uint32_t tag) const
    {
        std::size_t slot = Home(tag);
        while (slots_[slot] != kEmpty) {
            if (TagIn(slots_[slot]) == tag && links_[IndexIn(slots_[slot])].name.View() == name)
                return slot;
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
        while (slots_[next] != kEmpty) {
            const std::size_t home = Home(TagIn(slots_[next]));
            // The entry at `next` may fill the hole when its home does not
            // lie cyclically in (hole, next].
            const bool homeAfterHole = ((next - home) & mask) < ((next - hole) & mask);
            if (!homeAfterHole) {
                slots_[hole] = slots_[next];
                hole = next;
            }
            next = (next + 1) & mask;
        }
        slots_[hole] = kEmpty;
        --size_;
    }

    // A table of `slots` slots holding the same entries, placed by the
    // hash bits their slots keep, without reading a name.
    void Rehash(std::size_t slots)
    {
        std::vector<std::uint64_t> old(slots, kEmpty);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == kEmpty) continue;
            std::size_t place = Home(TagIn(slot));
            while (slots_[place] != kEmpty) place = (place + 1) & mask;
            slots_[place] = slot;
        }
    }

    void Unlink(std::uint32_t index)
    {
        Link& entry = links_[index];
        if (entry.older != kNone) links_[entry.older].newer = entry.newer;
        else oldest_ = entry.newer;
        if (entry.newer != kNone) links_[entry.newer].older = entry.older;
        else newest_ = entry.older;
        entry.older = entry.newer = kNone;
    }

    void LinkNewest(std::uint32_t index)
    {
        Link& entry = links_[index];
        entry.older = newest_;
        entry.newer = kNone;
        if (newest_ != kNone) links_[newest_].newer = index;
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
    std::vector<Link> links_;           // at most capacity_, in the order they were first used
    std::vector<Value> values_;         // the value of each entry of links_, at its index
    std::vector<std::uint64_t> slots_;  // hash bits and entry index by hash; kEmpty for none
    std::uint32_t oldest_ = kNone;
    std::uint32_t newest_ = kNone;
    std::size_t size_ = 0;
    bool forgotten_ = false;
};

}  // namespace r326
