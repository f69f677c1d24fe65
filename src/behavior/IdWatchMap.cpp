#include "behavior/IdWatchMap.h"

#include "LinearProbing.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t FIRST_SLOTS = 16;
constexpr int FIRST_SHIFT = 60; // 64 - log2(FIRST_SLOTS)

} // namespace

std::size_t IdWatchMap::home(uint64_t id) const {
    // Creature ids run in sequence; the multiplication spreads them over the
    // table's high bits.
    return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ULL) >> shift);
}

std::size_t IdWatchMap::probe(uint64_t id) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = home(id);
    while (slots[at].watch != nullptr && slots[at].id != id) {
        at = (at + 1) & mask;
    }
    return at;
}

const EventSubscription* IdWatchMap::find(uint64_t id) const {
    if (used == 0) {
        return nullptr;
    }
    return slots[probe(id)].watch;
}

void IdWatchMap::grow() {
    std::vector<Slot> old;
    old.swap(slots);
    if (old.empty()) {
        slots.resize(FIRST_SLOTS);
        shift = FIRST_SHIFT;
    } else {
        slots.resize(old.size() * 2);
        --shift;
    }
    for (const Slot& slot : old) {
        if (slot.watch != nullptr) {
            slots[probe(slot.id)] = slot;
        }
    }
}

void IdWatchMap::set(uint64_t id, std::unique_ptr<EventSubscription> watch) {
    if (!watch) {
        erase(id);
        return;
    }
    if ((used + 1) * 4 > slots.size() * 3) {
        grow();
    }
    Slot& slot = slots[probe(id)];
    if (slot.watch != nullptr) {
        const std::unique_ptr<EventSubscription> ended(slot.watch);
        slot.watch = watch.release();
        return;
    }
    slot.id = id;
    slot.watch = watch.release();
    ++used;
}

std::size_t IdWatchMap::erase(uint64_t id) {
    if (used == 0) {
        return 0;
    }
    std::size_t hole = probe(id);
    if (slots[hole].watch == nullptr) {
        return 0;
    }
    const std::unique_ptr<EventSubscription> ended(slots[hole].watch);
    hole = linear_probing::closeHole(
        hole, slots.size() - 1, [this](std::size_t j) { return slots[j].watch != nullptr; },
        [this](std::size_t j) { return home(slots[j].id); },
        [this](std::size_t from, std::size_t to) { slots[to] = slots[from]; });
    slots[hole] = Slot{};
    --used;
    return 1;
}

void IdWatchMap::clear() {
    std::vector<Slot> taken;
    taken.swap(slots);
    used = 0;
    shift = 64;
    std::erase_if(taken, [](const Slot& slot) { return slot.watch == nullptr; });
    std::sort(taken.begin(), taken.end(), [](const Slot& a, const Slot& b) { return a.id < b.id; });
    for (Slot& slot : taken) {
        const std::unique_ptr<EventSubscription> ended(std::exchange(slot.watch, nullptr));
    }
}

std::vector<uint64_t> IdWatchMap::ids() const {
    std::vector<uint64_t> result;
    result.reserve(used);
    for (const Slot& slot : slots) {
        if (slot.watch != nullptr) {
            result.push_back(slot.id);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}
