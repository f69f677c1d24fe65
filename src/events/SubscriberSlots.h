// The subscriber records of the event bus and of its filter handlers: each
// record holds a callable, its label and its subscription id, and belongs to
// one list (the subscribers of an event type, or of one filtered value). A
// list is kept in increasing id, which is the order of subscription, and is
// walked in place by following each record's next link after its call
// returns, so a record appended meanwhile is met by the walk.
//
// Records live in chunks that never move and freed slots are reused, so
// subscribing and cancelling cost no heap call once the tables have grown, and
// a handle cancels its record through its slot number in constant time.
// Main thread only.
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SubscriberSlots {
public:
    using EventFunction = std::function<void(HexEvent*)>;
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    // One cache line: a dispatch touches one line per subscriber.
    struct alignas(64) Slot {
        EventFunction function;
        uint64_t id = 0;                    // subscription id; 0 while the slot is free
        const std::string* label = nullptr; // interned; see internLabel
        uint32_t next = NONE;               // the next larger id in the list
        uint32_t previous = NONE;           // the record of the next smaller id in the list
        uint32_t list = NONE;               // the list the record belongs to
        bool removed = false;               // cancelled: skipped (or called as a no-op) until erased
    };
    struct List {
        uint32_t first = NONE; // smallest id; the next free list while the list is free
        uint32_t last = NONE;  // largest id
        uint32_t count = 0;    // records, removed ones included
        // No smaller than the id of the last record (the largest id the list
        // has held since it was made), so a new id above it goes last without
        // a look at that record, which is seldom in the cache.
        uint64_t idBound = 0;
    };

    SubscriberSlots() = default;
    ~SubscriberSlots();
    SubscriberSlots(const SubscriberSlots&) = delete;
    SubscriberSlots& operator=(const SubscriberSlots&) = delete;

    // The one stored copy of a label, shared by every subscription made at
    // that line; it lives until the process ends.
    static const std::string* internLabel(std::string_view label);

    // A new empty list (reusing a dropped one).
    uint32_t makeList();
    // Gives back an empty list.
    void dropList(uint32_t list);
    const List& getList(uint32_t list) const { return lists[list]; }

    // Stores a record in id order and returns its slot. When the list already
    // holds the id (only an id counter moved back can do that) nothing is
    // stored and the slot of that record is returned with stored = false.
    uint32_t add(uint32_t list, uint64_t id, EventFunction function, const std::string* label, bool& stored);
    // Starts loading, for writing, the record that the next add will take,
    // for a caller with other look-ups to make first.
    void prefetchNextSlot() const {
        if (!freeSlots.empty()) __builtin_prefetch(&(*this)[freeSlots.back()], 1);
    }
    // Unlinks and frees a record. Its callable is handed back, to be destroyed
    // by the caller once its own tables agree again: a callable may own a
    // handle whose destruction comes back here.
    EventFunction erase(uint32_t slot);
    // The slot of id in the list, or NONE.
    uint32_t find(uint32_t list, uint64_t id) const;

    // Whether slot was ever handed out since the last clear.
    bool holds(uint32_t slot) const { return slot < slotCount; }
    Slot& operator[](uint32_t slot) { return chunks[slot >> CHUNK_BITS][slot & CHUNK_MASK]; }
    const Slot& operator[](uint32_t slot) const { return chunks[slot >> CHUNK_BITS][slot & CHUNK_MASK]; }

    // Frees every record and list. The callables are destroyed after the
    // tables are empty again.
    void clear();

private:
    static constexpr uint32_t CHUNK_BITS = 8;
    static constexpr uint32_t CHUNK_MASK = (1u << CHUNK_BITS) - 1;

    uint32_t takeSlot();
    void linkAfter(uint32_t slot, uint32_t previous);

    std::vector<std::unique_ptr<Slot[]>> chunks; // records, 256 to a chunk, never moved
    uint32_t slotCount = 0;                      // slots handed out from the chunks so far
    // The free slots, the last freed on top. Kept apart from the records: a
    // record taken is then only written, not first read from a cold line.
    // Room for every slot is reserved with each chunk, so freeing never allocates.
    std::vector<uint32_t> freeSlots;
    std::vector<List> lists;
    uint32_t freeLists = NONE; // first dropped list
};
