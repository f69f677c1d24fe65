// A set of 64-bit ids that answers membership and changes in a probe or two,
// for what a proximity subscription was told of when its centre has more
// subscriptions than its shared in-range masks have bits. Such a set is
// asked about on every check of a creature near (by the workers, and by the
// main thread while it waits for the queue) and changed by every result the
// tick applies; a sorted block paid a binary search over cold lines for each,
// and a move of the ids behind every insert in the middle. Nobody walks these
// sets, so they need no order: this one has none, and offers no iteration.
//
// Open addressing with linear probing, at most half full; an erased id moves
// its followers up (the shared rule of LinearProbing.h), so no tombstones
// build up. A set that falls to an eighth full is rebuilt at a quarter to
// half full, so that a crowd that passed leaves no large block behind, and
// an empty set holds no block. Not locked: the detector's in-range
// locks guard it.
#pragma once

#include "LinearProbing.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IdHashSet {
public:
    // Adds the id; true when it was missing.
    bool insert(uint64_t id) {
        if (id == 0) {
            const bool added = !hasZero;
            hasZero = true;
            return added;
        }
        if ((used + 1) * 2 > slots.size()) grow();
        std::size_t i = home(id);
        while (slots[i] != 0) {
            if (slots[i] == id) return false;
            i = (i + 1) & mask;
        }
        slots[i] = id;
        ++used;
        return true;
    }
    // Removes the id; returns how many were removed (0 or 1).
    std::size_t erase(uint64_t id) {
        if (id == 0) {
            const std::size_t had = hasZero ? 1 : 0;
            hasZero = false;
            return had;
        }
        if (used == 0) return 0;
        std::size_t i = home(id);
        while (slots[i] != id) {
            if (slots[i] == 0) return 0;
            i = (i + 1) & mask;
        }
        const std::size_t hole = linear_probing::closeHole(
            i, mask, [this](std::size_t j) { return slots[j] != 0; }, [this](std::size_t j) { return home(slots[j]); },
            [this](std::size_t from, std::size_t to) { slots[to] = slots[from]; });
        slots[hole] = 0;
        --used;
        shrinkIfSparse();
        return 1;
    }
    std::size_t count(uint64_t id) const {
        if (id == 0) return hasZero ? 1 : 0;
        if (used == 0) return 0;
        for (std::size_t i = home(id);; i = (i + 1) & mask) {
            if (slots[i] == id) return 1;
            if (slots[i] == 0) return 0;
        }
    }

    std::size_t size() const { return used + (hasZero ? 1 : 0); }
    bool empty() const { return size() == 0; }
    // Slots held, used or free.
    std::size_t capacity() const { return slots.size(); }

private:
    static constexpr std::size_t MIN_SLOTS = 16;

    std::size_t home(uint64_t id) const { return linear_probing::idHome(id, mask); }
    void grow() { rehash(slots.empty() ? MIN_SLOTS : slots.size() * 2); }
    void shrinkIfSparse() {
        const std::size_t size = linear_probing::sizeAfterErase(used, slots.size(), MIN_SLOTS);
        if (size == 0) {
            std::vector<uint64_t>().swap(slots);
            mask = 0;
        } else if (size != slots.size()) {
            rehash(size);
        }
    }
    void rehash(std::size_t size) {
        std::vector<uint64_t> old;
        old.swap(slots);
        slots.assign(size, 0);
        mask = slots.size() - 1;
        for (uint64_t id : old) {
            if (id == 0) continue;
            std::size_t i = home(id);
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = id;
        }
    }

    std::vector<uint64_t> slots; // a power of two long, at most half used; 0 marks a free slot
    std::size_t mask = 0;        // slots.size() - 1
    std::size_t used = 0;        // slots that hold an id
    bool hasZero = false;        // id 0, which marks free slots, is kept apart
};
