// The filtered values of one (event type, key) and the subscriber list of
// each, with the list's first record (its slot and its address) so that a
// dispatch goes from the value straight to its subscribers, for EventFilterHandler. A value is kept as its bytes (FilterValue):
// ids, ticks, coordinates, enumerations and pairs of them all fit in 16.
// Open addressing with linear probing: finding a value mostly touches one
// entry, and adding or dropping one costs no heap call once the
// table has grown. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A filter value as the filter handlers store it: the value's components in
// order, zero-padded. Two values are equal when their bytes are.
struct FilterValue {
    uint64_t low = 0;
    uint64_t high = 0;
    bool operator==(const FilterValue&) const = default;
};

class FilterValueTable {
public:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    // Where a value leads.
    // 32 bytes and aligned to them, so that an entry never straddles two cache lines.
    struct alignas(32) Entry {
        FilterValue value;
        uint32_t list = NONE;  // the value's subscriber list; NONE: the entry is empty
        uint32_t first = NONE; // the list's first record
        void* record = nullptr; // the first record's address, as its owner keeps it (records never move)
    };

    FilterValueTable() : entries(2), mask(1) {}

    // The entry of the value, or nullptr. Valid until the table next changes.
    // A table never used still has two empty entries, so the look needs no
    // test for an empty table.
    const Entry* find(const FilterValue& value) const {
        for (std::size_t i = bucketOf(value);; i = (i + 1) & mask) {
            const Entry& entry = entries[i];
            if (entry.list == NONE) return nullptr;
            if (entry.value == value) return &entry;
        }
    }
    // Adds a value that the table does not hold.
    void insert(const FilterValue& value, uint32_t list, uint32_t first, void* record = nullptr);
    // Records a new first record of a value's list.
    void setFirst(const FilterValue& value, uint32_t first, void* record = nullptr) {
        const std::size_t i = indexOf(value);
        if (i != ABSENT) {
            entries[i].first = first;
            entries[i].record = record;
        }
    }
    // Drops a value; nothing when absent.
    void erase(const FilterValue& value);
    std::size_t size() const { return used; }
    // Calls visit(value, list) for every value, in no particular order.
    template <typename Visit>
    void forEach(Visit visit) const {
        for (const Entry& entry : entries) {
            if (entry.list != NONE) visit(entry.value, entry.list);
        }
    }

private:
    static constexpr std::size_t ABSENT = ~std::size_t{0};

    std::size_t indexOf(const FilterValue& value) const {
        if (used == 0) return ABSENT;
        for (std::size_t i = bucketOf(value);; i = (i + 1) & mask) {
            if (entries[i].list == NONE) return ABSENT;
            if (entries[i].value == value) return i;
        }
    }
    // Multiplicative hashing: the top bits of the product. Ids counted up
    // one by one land far apart, and a value of one field (high 0) costs
    // one multiplication.
    std::size_t bucketOf(const FilterValue& value) const {
        const uint64_t h = (value.low ^ (value.high * 0xD6E8FEB86659FD93ULL)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> shift);
    }
    void grow();

    std::vector<Entry> entries; // a power of two in size (at least 2), at most three quarters used
    std::size_t mask = 0;       // entries.size() - 1
    unsigned shift = 63;        // 64 less the bits of mask
    std::size_t used = 0;       // entries that hold a value
};
