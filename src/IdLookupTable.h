// A lookup table from a nonzero 64-bit id to a pointer, for the registries
// that are searched far more than they change: the world's creatures are
// looked up thousands of times a tick by brains, proximity deliveries and the
// proximity workers. The registry's own node map costs a bucket and a node
// read per look-up, each mostly a cache miss in a crowd; here a look-up mostly
// reads one entry of one block. The table only answers look-ups; the owner
// keeps the objects (and any iteration order) in its own container.
//
// Open addressing with linear probing, at most half full; an erased entry
// shifts its followers back, so no tombstones build up. Not locked: the
// owner's locks guard it, as they guard the owner's container.
#pragma once

#include "LinearProbing.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class IdLookupTable {
public:
    // The pointer stored under the id, or null.
    T* find(uint64_t id) const {
        if (id == 0) return zeroValue;
        if (used == 0) return nullptr;
        for (std::size_t i = bucketOf(id);; i = (i + 1) & mask) {
            const Entry& entry = entries[i];
            if (entry.id == id) return entry.value;
            if (entry.id == 0) return nullptr;
        }
    }
    // Stores or replaces the pointer of an id; a null pointer erases it.
    void set(uint64_t id, T* value) {
        if (id == 0) {
            zeroValue = value;
            return;
        }
        if (value == nullptr) {
            erase(id);
            return;
        }
        if ((used + 1) * 2 > entries.size()) grow();
        std::size_t i = bucketOf(id);
        while (entries[i].id != 0 && entries[i].id != id) i = (i + 1) & mask;
        if (entries[i].id == 0) ++used;
        entries[i] = {id, value};
    }
    // Drops the id; nothing when absent.
    void erase(uint64_t id) {
        if (id == 0) {
            zeroValue = nullptr;
            return;
        }
        if (used == 0) return;
        std::size_t i = bucketOf(id);
        while (entries[i].id != id) {
            if (entries[i].id == 0) return;
            i = (i + 1) & mask;
        }
        const std::size_t hole = linear_probing::closeHole(
            i, mask, [this](std::size_t j) { return entries[j].id != 0; },
            [this](std::size_t j) { return bucketOf(entries[j].id); },
            [this](std::size_t from, std::size_t to) { entries[to] = entries[from]; });
        entries[hole] = {};
        --used;
    }
    void clear() {
        entries.clear();
        mask = 0;
        used = 0;
        zeroValue = nullptr;
    }
    std::size_t size() const { return used + (zeroValue != nullptr ? 1 : 0); }

private:
    struct Entry {
        uint64_t id = 0;     // 0: empty
        T* value = nullptr;
    };

    std::size_t bucketOf(uint64_t id) const { return linear_probing::idHome(id, mask); }
    void grow() {
        std::vector<Entry> old;
        old.swap(entries);
        entries.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        mask = entries.size() - 1;
        used = 0;
        for (const Entry& entry : old) {
            if (entry.id != 0) set(entry.id, entry.value);
        }
    }

    std::vector<Entry> entries; // a power of two in size, at most half used
    std::size_t mask = 0;       // entries.size() - 1
    std::size_t used = 0;       // entries that hold an id
    T* zeroValue = nullptr;     // the pointer of id 0, which marks empty entries in the block
};
