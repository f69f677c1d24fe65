#include "HexIdMaker.h"

HexIdMaker* HexIdMaker::getInstance() {
    static HexIdMaker instance;
    return &instance;
}

// 0 means "no object" everywhere, so a counter that a corrupt save set to the
// top of the range skips it when it wraps.
uint64_t HexIdMaker::getUniqueId() {
    uint64_t id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    if (id == 0) id = lastId.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

uint64_t HexIdMaker::getUniqueId(uint64_t classId) {
    std::lock_guard lock(classMutex);
    auto [it, inserted] = classIds.try_emplace(classId, 1000);
    if (!inserted && ++it->second == 0) ++it->second;
    return it->second;
}

uint64_t HexIdMaker::getLastId() const {
    return lastId.load(std::memory_order_relaxed);
}

void HexIdMaker::setLastId(uint64_t last) {
    lastId.store(last, std::memory_order_relaxed);
}

void HexIdMaker::setLastId(uint64_t last, uint64_t classId) {
    std::lock_guard lock(classMutex);
    classIds[classId] = last;
}

void HexIdMaker::keepAheadOf(uint64_t id) {
    uint64_t last = lastId.load(std::memory_order_relaxed);
    while (last < id && !lastId.compare_exchange_weak(last, id, std::memory_order_relaxed)) {
    }
}

void HexIdMaker::keepAheadOf(uint64_t id, uint64_t classId) {
    std::lock_guard lock(classMutex);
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
    classIds.clear();
}

std::map<uint64_t, uint64_t> HexIdMaker::getAllClassIds() const {
    std::lock_guard lock(classMutex);
    return classIds;
}
