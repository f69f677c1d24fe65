// The watches a behaviour keeps on each creature near it, one owned handle
// per creature id: a target setter watches the looks, moves or attacks of
// every creature its proximity watch reports. Creatures come and go on every
// step of a crowd, so these maps change thousands of times a tick, and with
// thousands of creatures the maps do not stay in the cache: a sorted block
// paid a binary search over cold lines and a shift of half the block per
// change. Here the entries sit in an open-addressed table (linear probing,
// no tombstones), so a change touches one or two lines; the ascending order
// the behaviours need (ending every watch, debug lists) is sorted on demand.
//
// A watch is an owned handle, or a filtered bus watch held without one
// (FilterWatch), which saves the handle object on each of these frequent
// changes; the entry keeps what the handle would.
//
// Setting a watch over an existing one ends the old watch after the new one
// is stored, and erasing ends the watch once its entry is gone; clear ends
// every watch in ascending id. Not locked: main thread only, like the
// behaviours that own it.
#pragma once

#include "events/EventSubscription.h"
#include "events/FilterWatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IdWatchMap {
public:
    IdWatchMap() = default;
    ~IdWatchMap() { clear(); }
    IdWatchMap(const IdWatchMap&) = delete;
    IdWatchMap& operator=(const IdWatchMap&) = delete;

    // Stores the watch under the id; a watch already there ends after the
    // new one is in place. A null watch stores nothing: the id's watch ends.
    void set(uint64_t id, std::unique_ptr<EventSubscription> watch);
    // The same for a watch held without a handle; the map ends it.
    void set(uint64_t id, FilterWatch watch);
    // Ends and drops the watch of the id; returns how many were dropped (0 or 1).
    std::size_t erase(uint64_t id);
    std::size_t count(uint64_t id) const { return used != 0 && slots[probe(id)].target != nullptr ? 1 : 0; }
    // The subscription id of the id's watch; 0 without one.
    uint64_t subscriptionId(uint64_t id) const;
    // Starts loading the id's entry, for a set or erase of the id to come:
    // made first, a watch's own look-ups then overlap the map's.
    void prefetch(uint64_t id) const {
        if (!slots.empty()) __builtin_prefetch(&slots[home(id)]);
    }
    // Ends every watch, in ascending id.
    void clear();

    bool empty() const { return used == 0; }
    std::size_t size() const { return used; }
    // The watched ids, ascending.
    std::vector<uint64_t> ids() const;

private:
    struct Slot {
        uint64_t id = 0;
        uint64_t watchId = 0;    // the watch's subscription id (a watch without handle)
        void* target = nullptr;  // the watch's anchor, or the owned handle; null: the slot is free
        uint32_t recordSlot = 0; // the watch's record slot at its handler (a watch without handle)
        bool handle = false;     // target is an owned EventSubscription
    };

    // Ends the watch of a slot.
    static void end(const Slot& slot);
    // Stores a filled slot's watch under its id.
    void store(const Slot& entry);

    std::size_t home(uint64_t id) const {
        // Creature ids run in sequence; the multiplication spreads them over
        // the table's high bits.
        return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ULL) >> shift);
    }
    // The slot of the id, or the free slot where its probe ends.
    std::size_t probe(uint64_t id) const;
    void grow();

    std::vector<Slot> slots; // a power of two long, at most three quarters used
    std::size_t used = 0;
    int shift = 64; // 64 - log2(slots.size())
};
