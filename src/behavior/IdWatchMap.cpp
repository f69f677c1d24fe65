/*
 * Implements the hash table behind the watches: both set overloads pack their watch into a slot
 * and pass it to store, which grows the table when needed and then writes the slot that probe
 * finds. The slots hold raw pointers, so an entry that leaves the table must go through end
 * exactly once, whether it was replaced, erased or cleared.
 */
#include "behavior/IdWatchMap.h"

#include "LinearProbing.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t FIRST_SLOTS = 16;
constexpr int FIRST_SHIFT = 60; // 64 - log2(FIRST_SLOTS)

} // namespace

// Needs a non-empty table, so callers check used or grow first. The loop ends because at least a
// quarter of the slots stay free.
std::size_t IdWatchMap::probe(uint64_t id) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = home(id);
    while (slots[at].target != nullptr && slots[at].id != id) {
        at = (at + 1) & mask;
    }
    return at;
}

uint64_t IdWatchMap::subscriptionId(uint64_t id) const {
    if (used == 0) {
        return 0;
    }
    const Slot& slot = slots[probe(id)];
    if (slot.target == nullptr) {
        return 0;
    }
    return slot.handle ? static_cast<const EventSubscription*>(slot.target)->getId() : slot.watchId;
}

void IdWatchMap::end(const Slot& slot) {
    if (slot.handle) {
        delete static_cast<EventSubscription*>(slot.target);
    } else {
        SubscriptionAnchor::release(static_cast<SubscriptionAnchor*>(slot.target), slot.recordSlot, slot.watchId);
    }
}

void IdWatchMap::grow() {
    std::vector<Slot> old;
    old.swap(slots);
    if (old.empty()) {
        slots.resize(FIRST_SLOTS);
        shift = FIRST_SHIFT;
    } else {
        slots.resize(old.size() * 2);
        // Doubling the table takes one more high bit of the hash: 16 slots use shift 60, 32 slots
        // use 59. Homes change with it, so each entry is probed afresh below.
        --shift;
    }
    for (const Slot& slot : old) {
        if (slot.target != nullptr) {
            slots[probe(slot.id)] = slot;
        }
    }
}

void IdWatchMap::store(const Slot& entry) {
    // With 16 slots the 12th entry still fits (48 > 48 is false) and the 13th grows the table to
    // 32. An empty table grows on its first entry.
    if ((used + 1) * 4 > slots.size() * 3) {
        // A watch that finds no room ends, as a handle dropped unstored would.
        try {
            grow();
        } catch (...) {
            end(entry);
            throw;
        }
    }
    Slot& slot = slots[probe(entry.id)];
    if (slot.target != nullptr) {
        const Slot ended = slot;
        slot = entry;
        end(ended);
        return;
    }
    slot = entry;
    ++used;
}

void IdWatchMap::set(uint64_t id, std::unique_ptr<EventSubscription> watch) {
    if (!watch) {
        erase(id);
        return;
    }
    Slot entry;
    entry.id = id;
    // Ownership passes to the raw pointer here; from now on only end deletes the handle.
    entry.target = watch.release();
    entry.handle = true;
    store(entry);
}

void IdWatchMap::set(uint64_t id, FilterWatch watch) {
    if (!watch) {
        erase(id);
        return;
    }
    Slot entry;
    entry.id = id;
    entry.watchId = watch.id;
    entry.target = watch.anchor;
    entry.recordSlot = watch.slot;
    store(entry);
}

std::size_t IdWatchMap::erase(uint64_t id) {
    if (used == 0) {
        return 0;
    }
    std::size_t hole = probe(id);
    if (slots[hole].target == nullptr) {
        return 0;
    }
    const Slot ended = slots[hole];
    // Later entries of the run move back over the gap, or probe would stop there and miss them. If
    // two ids share home 5 and sit in slots 5 and 6, erasing the first moves the second to 5 and
    // leaves 6 as the hole to reset.
    hole = linear_probing::closeHole(
        hole, slots.size() - 1, [this](std::size_t j) { return slots[j].target != nullptr; },
        [this](std::size_t j) { return home(slots[j].id); },
        [this](std::size_t from, std::size_t to) { slots[to] = slots[from]; });
    slots[hole] = Slot{};
    --used;
    end(ended);
    return 1;
}

void IdWatchMap::clear() {
    std::vector<Slot> taken;
    // The table is emptied before the first watch ends, so the map already reads as empty while
    // they end.
    taken.swap(slots);
    used = 0;
    shift = 64;
    std::erase_if(taken, [](const Slot& slot) { return slot.target == nullptr; });
    std::sort(taken.begin(), taken.end(), [](const Slot& a, const Slot& b) { return a.id < b.id; });
    // Each end touches a record far from the last one's; the records of the
    // next few watches are loaded meanwhile.
    constexpr std::size_t AHEAD = 8;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i + AHEAD < taken.size()) {
            const Slot& later = taken[i + AHEAD];
            if (!later.handle) {
                FilterWatch::prefetch(static_cast<const SubscriptionAnchor*>(later.target), later.recordSlot);
            }
        }
        end(taken[i]);
    }
}

std::vector<uint64_t> IdWatchMap::ids() const {
    std::vector<uint64_t> result;
    result.reserve(used);
    for (const Slot& slot : slots) {
        if (slot.target != nullptr) {
            result.push_back(slot.id);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}
