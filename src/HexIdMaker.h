// The process-wide source of the 64-bit ids that name runtime objects
// (creatures, items, abilities, behaviours, tasks, cities, windows...). Besides
// the global counter it keeps separate counters for the few classes of ids that
// are numbered on their own: 1 containers, 2 attacks, 4 event subscriptions.
// The counters are saved with a game, restored on load, and reset by the world
// manager when it throws away a failed world.
//
// Ids are handed out on the main thread, but worker threads may ask for or read
// them too, so the counters are safe to use from any thread. Ids are never given
// back; only setLastId and clearClassIds move a counter backwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class HexIdMaker {
public:
    static HexIdMaker* getInstance();

    // A fresh maker: global counter 1000 (so the first global id is 1001), no class counters.
    HexIdMaker() = default;
    HexIdMaker(const HexIdMaker&) = delete;
    HexIdMaker& operator=(const HexIdMaker&) = delete;
    virtual ~HexIdMaker() = default;

    // The next global id: the counter plus one.
    uint64_t getUniqueId();
    // The next id of a class: 1000 on the class's first request, then one more each time.
    uint64_t getUniqueId(uint64_t classId);

    uint64_t getLastId() const;
    // The next global id will be lastId + 1.
    void setLastId(uint64_t lastId);
    // The next id of the class will be lastId + 1; the class counter is made if absent.
    void setLastId(uint64_t lastId, uint64_t classId);

    // Moves the counter forward, never back, so that no later id equals id:
    // objects read from a saved game keep their ids, which a damaged or
    // hand-edited counter must not hand out again.
    void keepAheadOf(uint64_t id);
    void keepAheadOf(uint64_t id, uint64_t classId);

    // Forgets every class counter; the global counter stays.
    void clearClassIds();
    // A snapshot of the class counters (class id to last id handed out, ascending class id).
    std::map<uint64_t, uint64_t> getAllClassIds() const;

private:
    // Class ids below this keep their counters in atomics: every event
    // subscription takes an id of its class, thousands a tick in a crowd.
    static constexpr uint64_t FAST_CLASSES = 8;

    // The counter of a fast class made on first need (1000) under the lock.
    uint64_t firstFastClassId(uint64_t classId);

    std::atomic<uint64_t> lastId{1000}; // last global id handed out

    // Fast classes: the last id handed out, valid while the class's present
    // flag is set. Written under classMutex except for the increments.
    std::atomic<uint64_t> fastIds[FAST_CLASSES] = {};
    std::atomic<bool> fastPresent[FAST_CLASSES] = {};

    mutable std::mutex classMutex;          // guards classIds and the fast classes' set-up
    std::map<uint64_t, uint64_t> classIds; // other class ids -> last id handed out in that class
};
