// A hash table from tile coordinates to plain values, for the searches and
// crawls that record something for every cell they reach: open addressing
// with linear probing in one flat array. It starts small and doubles as cells
// are added, so it costs what the search visits, never what it might have
// been allowed to visit; look-ups touch no allocator. A table emptied with
// restart keeps its room, so that a thread's next search of the same size
// does not grow it again.
//
// It offers look-ups and insertion only (no erase). Its walk order depends on
// the hash and the growth history: callers that need a stable order (saved
// data, random draws, anything players see) sort, or keep an ordered
// container for that part.
//
// Threads: a table belongs to one thread at a time, like a std::vector.
#pragma once

#include "geometry/HexCoord.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

template <typename Value>
class HexCoordTable {
public:
    HexCoordTable() { slots.resize(INITIAL_SLOTS); }

    const Value* find(const HexCoord& key) const {
        const Slot& slot = slots[locate(key)];
        return used(slot) ? &slot.value : nullptr;
    }
    Value* find(const HexCoord& key) {
        Slot& slot = slots[locate(key)];
        return used(slot) ? &slot.value : nullptr;
    }
    bool contains(const HexCoord& key) const { return find(key) != nullptr; }

    // The entry of key, inserted with value when missing; true when inserted.
    // The pointer stays valid until the next insertion.
    std::pair<Value*, bool> tryEmplace(const HexCoord& key, const Value& value) {
        std::size_t index = locate(key);
        if (used(slots[index])) {
            return {&slots[index].value, false};
        }
        // At most three quarters full, so that probes stay short.
        if ((count + 1) * 4 > slots.size() * 3) {
            grow();
            index = locate(key);
        }
        Slot& slot = slots[index];
        slot.stamp = generation;
        slot.key = key;
        slot.value = value;
        ++count;
        return {&slot.value, true};
    }
    // Inserts or overwrites.
    void assign(const HexCoord& key, const Value& value) { *tryEmplace(key, value).first = value; }

    // The entry of key; std::out_of_range when there is none.
    const Value& at(const HexCoord& key) const {
        const Value* entry = find(key);
        if (!entry) {
            throw std::out_of_range("HexCoordTable: no entry for " + key.toStr());
        }
        return *entry;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() {
        slots.assign(INITIAL_SLOTS, Slot{});
        generation = 1;
        count = 0;
    }
    // Empties the table and keeps its room: a slot counts as used only when
    // it was filled in the current generation.
    void restart() {
        if (++generation == 0) {
            for (Slot& slot : slots) {
                slot.stamp = 0;
            }
            generation = 1;
        }
        count = 0;
    }
    // Slots held, used or not.
    std::size_t capacity() const { return slots.size(); }
    // Room for n entries without growing; the entries move once.
    void reserve(std::size_t n) {
        std::size_t wanted = slots.size();
        while (n * 4 > wanted * 3) {
            wanted *= 2;
        }
        if (wanted != slots.size()) {
            resize(wanted);
        }
    }

    // Calls f(key, value) for every entry, in table order (see above).
    template <typename F>
    void forEach(F&& f) const {
        for (const Slot& slot : slots) {
            if (used(slot)) {
                f(slot.key, slot.value);
            }
        }
    }

private:
    static constexpr std::size_t INITIAL_SLOTS = 64; // a power of two

    struct Slot {
        HexCoord key;
        uint32_t stamp = 0; // the generation that filled the slot; never 0 when used
        Value value{};
    };

    static std::size_t mix(const HexCoord& key) {
        uint64_t h = static_cast<uint32_t>(key.q);
        h = h * 0x9e3779b97f4a7c15ULL ^ static_cast<uint32_t>(key.r);
        h = h * 0x9e3779b97f4a7c15ULL ^ static_cast<uint32_t>(key.z);
        h *= 0xff51afd7ed558ccdULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    // The slot holding key, or the empty slot where it would go.
    std::size_t locate(const HexCoord& key) const {
        const std::size_t mask = slots.size() - 1;
        std::size_t index = mix(key) & mask;
        while (used(slots[index]) && slots[index].key != key) {
            index = (index + 1) & mask;
        }
        return index;
    }
    bool used(const Slot& slot) const { return slot.stamp == generation; }
    void grow() { resize(slots.size() * 2); }
    // Moves every entry into a table of the given number of slots (a power of two).
    void resize(std::size_t slotCount) {
        std::vector<Slot> old(slotCount);
        old.swap(slots);
        for (const Slot& slot : old) {
            if (used(slot)) {
                slots[locate(slot.key)] = slot;
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t count = 0;
    uint32_t generation = 1; // the stamp of the slots in use
};
