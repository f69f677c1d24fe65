/*
 * Keeps a running count and a ring of the latest creature ids behind it. Writers and readers of
 * the ring share one lock, so a reader never sees a count without its id.
 */
#include "creatures/CreatureLifeChanges.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

// Changes kept with their creature; a holder further behind looks all its ids up.
constexpr std::size_t RECORDED_CHANGES = 1024;

std::atomic<uint64_t> lifeChanges{0};
std::mutex recordLock;
std::array<uint64_t, RECORDED_CHANGES> changedCreatures{}; // change n (from 1) at (n - 1) % RECORDED_CHANGES

} // namespace

// Relaxed suffices here: the count publishes no other data, and the ring is read under the lock.
uint64_t getCreatureLifeChanges() { return lifeChanges.load(std::memory_order_relaxed); }

void noteCreatureLifeChange(uint64_t creatureId) {
    const std::lock_guard<std::mutex> guard(recordLock);
    const uint64_t change = lifeChanges.load(std::memory_order_relaxed);
    changedCreatures[change % RECORDED_CHANGES] = creatureId;
    lifeChanges.store(change + 1, std::memory_order_relaxed);
}

bool getCreatureLifeChangesSince(uint64_t since, std::vector<uint64_t>& changed) {
    const std::lock_guard<std::mutex> guard(recordLock);
    const uint64_t now = lifeChanges.load(std::memory_order_relaxed);
    // At count 1500, a holder from 476 is 1024 behind and still served; one from 475 is refused
    // because its first slot has been overwritten.
    if (since > now || now - since > RECORDED_CHANGES) {
        return false;
    }
    for (uint64_t change = since; change < now; ++change) {
        changed.push_back(changedCreatures[change % RECORDED_CHANGES]);
    }
    return true;
}
