/*
 * Hands out ids from one global counter and one counter per class, each holding the last id given.
 * Classes below FAST_CLASSES use atomics that are set up under classMutex and then incremented
 * without it; the others live in a map used only under that mutex.
 */
#include "HexIdMaker.h"

HexIdMaker* HexIdMaker::getInstance() {
    static HexIdMaker instance;
    return &instance;
}

// 0 means "no object" everywhere, so a counter that a corrupt save set to the
// top of the range skips it when it wraps.
uint64_t HexIdMaker::getUniqueId() {
    // fetch_add returns the old value, so each caller gets a different number. Relaxed order is
    // enough, as no other data depends on it.
    uint64_t id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    if (id == 0) id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

uint64_t HexIdMaker::getUniqueId(uint64_t classId) {
    if (classId < FAST_CLASSES) {
        // Pairs with the release store of the flag: a thread that sees the flag set also sees the
        // counter's starting value.
        if (!fastPresent[classId].load(std::memory_order_acquire)) return firstFastClassId(classId);
        std::atomic<uint64_t>& counter = fastIds[classId];
        uint64_t id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (id == 0) id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        return id;
    }
    std::lock_guard lock(classMutex);
    auto [it, inserted] = classIds.try_emplace(classId, 1000);
    // A new entry is returned as 1000; an existing one moves on, skipping 0 on wrap.
    if (!inserted && ++it->second == 0) ++it->second;
    return it->second;
}

uint64_t HexIdMaker::firstFastClassId(uint64_t classId) {
    std::lock_guard lock(classMutex);
    std::atomic<uint64_t>& counter = fastIds[classId];
    // Checked again under the lock: two threads can both find the flag unset, and without this
    // both would get 1000. The second one gets 1001.
    if (!fastPresent[classId].load(std::memory_order_relaxed)) {
        counter.store(1000, std::memory_order_relaxed);
        fastPresent[classId].store(true, std::memory_order_release);
        return 1000;
    }
    // Another thread made the class meanwhile.
    uint64_t id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    if (id == 0) id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

uint64_t HexIdMaker::getLastId() const {
    return lastId.load(std::memory_order_relaxed);
}

void HexIdMaker::setLastId(uint64_t last) {
    lastId.store(last, std::memory_order_relaxed);
}

void HexIdMaker::setLastId(uint64_t last, uint64_t classId) {
    std::lock_guard lock(classMutex);
    if (classId < FAST_CLASSES) {
        // The counter is stored before the flag, so no thread can see the flag with a stale
        // counter.
        fastIds[classId].store(last, std::memory_order_relaxed);
        fastPresent[classId].store(true, std::memory_order_release);
        return;
    }
    classIds[classId] = last;
}

void HexIdMaker::keepAheadOf(uint64_t id) {
    uint64_t last = lastId.load(std::memory_order_relaxed);
    // A failed exchange reloads last, so the loop ends once the counter is at least id. From 1000,
    // id 1500 makes the next id 1501, while 900 changes nothing.
    while (last < id && !lastId.compare_exchange_weak(last, id, std::memory_order_relaxed)) {
    }
}

void HexIdMaker::keepAheadOf(uint64_t id, uint64_t classId) {
    std::lock_guard lock(classMutex);
    if (classId < FAST_CLASSES) {
        std::atomic<uint64_t>& counter = fastIds[classId];
        if (!fastPresent[classId].load(std::memory_order_relaxed)) {
            // A class's first id is 1000 anyway.
            if (id >= 1000) {
                counter.store(id, std::memory_order_relaxed);
                fastPresent[classId].store(true, std::memory_order_release);
            }
            return;
        }
        // The lock does not stop getUniqueId from incrementing, so the exchange loop is needed
        // here too.
        uint64_t last = counter.load(std::memory_order_relaxed);
        while (last < id && !counter.compare_exchange_weak(last, id, std::memory_order_relaxed)) {
        }
        return;
    }
    auto found = classIds.find(classId);
    if (found == classIds.end()) {
        // A class's first id is 1000 anyway.
        if (id >= 1000) classIds.emplace(classId, id);
    } else if (found->second < id) {
        found->second = id;
    }
}

void HexIdMaker::clearClassIds() {
    std::lock_guard lock(classMutex);
    // The old counter values stay but are ignored while the flag is down; the next request starts
    // at 1000 again.
    for (std::atomic<bool>& present : fastPresent) present.store(false, std::memory_order_release);
    classIds.clear();
}

std::map<uint64_t, uint64_t> HexIdMaker::getAllClassIds() const {
    std::lock_guard lock(classMutex);
    std::map<uint64_t, uint64_t> all = classIds;
    for (uint64_t classId = 0; classId < FAST_CLASSES; ++classId) {
        if (fastPresent[classId].load(std::memory_order_acquire)) {
            // Fast classes are never stored in classIds, so this always adds a new entry.
            all.emplace(classId, fastIds[classId].load(std::memory_order_relaxed));
        }
    }
    return all;
}
