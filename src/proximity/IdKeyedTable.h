// A table from a 64-bit id to a value held in place, for the proximity
// detector's tables keyed by creature or item id (what lies near a creature,
// who watches a thing, a creature's subscriptions, what they were told of). The tick applies
// hundreds of thousands of results to them in a crowd's first tick and
// thousands in every later one, and the workers look them up as often: a
// node map paid a division, a bucket read and a node read per look-up, most
// of them cache misses. Here a look-up mostly reads one slot of one block.
//
// Open addressing with linear probing, at most half full; an erased entry
// moves its followers up (the shared rule of LinearProbing.h), so no
// tombstones build up. A table that falls to an eighth full is rebuilt at a
// quarter to half full, and one that empties gives its block back: a
// creature's tables grow with the largest crowd it met, and a long game
// meets many crowds that disperse again. Values move when the table grows
// or an entry is erased: a pointer to a value holds only until the next
// insert or erase.
// Its one walk (forEach) serves changes whose order cannot matter, so its
// order decides nothing. Not locked: the detector's table locks guard it.
#pragma once

#include "LinearProbing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <typename Value>
class IdKeyedTable {
public:
    IdKeyedTable() = default;
    IdKeyedTable(const IdKeyedTable&) = default;
    IdKeyedTable& operator=(const IdKeyedTable&) = default;
    // A table moved from is left empty, ready to take entries again.
    IdKeyedTable(IdKeyedTable&& other) noexcept
        : slots(std::exchange(other.slots, {})), mask(std::exchange(other.mask, 0)),
          used(std::exchange(other.used, 0)), zeroValue(std::move(other.zeroValue)) {}
    IdKeyedTable& operator=(IdKeyedTable&& other) noexcept {
        slots = std::exchange(other.slots, {});
        mask = std::exchange(other.mask, 0);
        used = std::exchange(other.used, 0);
        zeroValue = std::move(other.zeroValue);
        return *this;
    }

    // The value stored under the id, or null.
    Value* find(uint64_t id) {
        if (id == 0) return zeroValue.get();
        if (used == 0) return nullptr;
        for (std::size_t i = home(id);; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.id == id) return &slot.value;
            if (slot.id == 0) return nullptr;
        }
    }
    const Value* find(uint64_t id) const { return const_cast<IdKeyedTable*>(this)->find(id); }
    // Starts loading the slot where a look-up of the id begins.
    void prefetch(uint64_t id) const {
        if (used != 0 && id != 0) __builtin_prefetch(&slots[home(id)]);
    }
    std::size_t count(uint64_t id) const { return find(id) != nullptr ? 1 : 0; }

    // The value of the id, made (value-initialised) when missing; the bool
    // says whether it was made.
    std::pair<Value*, bool> try_emplace(uint64_t id) {
        if (id == 0) {
            if (zeroValue) return {zeroValue.get(), false};
            zeroValue = std::make_unique<Value>();
            return {zeroValue.get(), true};
        }
        if ((used + 1) * 2 > slots.size()) grow();
        std::size_t i = home(id);
        while (slots[i].id != 0) {
            if (slots[i].id == id) return {&slots[i].value, false};
            i = (i + 1) & mask;
        }
        slots[i].id = id;
        ++used;
        return {&slots[i].value, true};
    }
    Value& operator[](uint64_t id) { return *try_emplace(id).first; }

    // Drops the id and its value; returns how many were dropped (0 or 1).
    std::size_t erase(uint64_t id) {
        if (id == 0) {
            const std::size_t had = zeroValue ? 1 : 0;
            zeroValue.reset();
            return had;
        }
        if (used == 0) return 0;
        std::size_t i = home(id);
        while (slots[i].id != id) {
            if (slots[i].id == 0) return 0;
            i = (i + 1) & mask;
        }
        const std::size_t hole = linear_probing::closeHole(
            i, mask, [this](std::size_t j) { return slots[j].id != 0; },
            [this](std::size_t j) { return home(slots[j].id); },
            [this](std::size_t from, std::size_t to) {
                slots[to].id = slots[from].id;
                slots[to].value = std::move(slots[from].value);
            });
        // A free slot holds a fresh value, so that making an entry there
        // starts from one.
        slots[hole].id = 0;
        slots[hole].value = Value();
        --used;
        shrinkIfSparse();
        return 1;
    }

    // Calls f(id, value) for every entry, in no set order; f must not add
    // or erase entries.
    template <typename F>
    void forEach(F f) {
        if (zeroValue) f(uint64_t{0}, *zeroValue);
        for (Slot& slot : slots) {
            if (slot.id != 0) f(slot.id, slot.value);
        }
    }

    std::size_t size() const { return used + (zeroValue ? 1 : 0); }
    bool empty() const { return size() == 0; }
    // Slots held, used or free.
    std::size_t capacity() const { return slots.size(); }

private:
    struct Slot {
        uint64_t id = 0; // 0: free
        Value value{};
    };

    static constexpr std::size_t MIN_SLOTS = 64;

    std::size_t home(uint64_t id) const { return linear_probing::idHome(id, mask); }
    void grow() { rehash(slots.empty() ? MIN_SLOTS : slots.size() * 2); }
    void shrinkIfSparse() {
        const std::size_t size = linear_probing::sizeAfterErase(used, slots.size(), MIN_SLOTS);
        if (size == 0) {
            std::vector<Slot>().swap(slots);
            mask = 0;
        } else if (size != slots.size()) {
            rehash(size);
        }
    }
    void rehash(std::size_t size) {
        std::vector<Slot> old;
        old.swap(slots);
        slots.resize(size);
        mask = slots.size() - 1;
        for (Slot& slot : old) {
            if (slot.id == 0) continue;
            std::size_t i = home(slot.id);
            while (slots[i].id != 0) i = (i + 1) & mask;
            slots[i].id = slot.id;
            slots[i].value = std::move(slot.value);
        }
    }

    std::vector<Slot> slots;          // a power of two long, at most half used
    std::size_t mask = 0;             // slots.size() - 1
    std::size_t used = 0;             // slots that hold an id
    std::unique_ptr<Value> zeroValue; // the value of id 0, which marks free slots
};
