// A bounded log per creature of the movement decisions of its brain and movers
// (brain switches, new targets, path results, blocked and stuck steps), for
// the debug web server's path-log pages. Logging is off until someone first
// asks for a path log; writers test isRunning() before they compose a line,
// so nothing is formatted while it is off. Only a server's world has one.
//
// Threads: written on the main thread. The web server starts it and reads the
// logs from its request threads only while the main thread is parked in the
// web server's tick handler; the returned references must not be used once
// the main thread runs again. No lock of its own.
#pragma once

#include <boost/circular_buffer.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

// One log line.
struct PathLogEntry {
    uint64_t order_count = 0; // the logger's running count, shared by all creatures; the first entry is 1
    int32_t tick = 0;         // game tick the entry was written
    uint64_t mover_id = 0;    // the local path mover behind the entry; 0 for the creature's brain
    std::string info;
};

class HexCreaturePathLogger {
public:
    // Entries kept per creature; older ones are overwritten.
    static constexpr std::size_t LOG_CAPACITY = 1000;
    using CreatureLog = boost::circular_buffer<PathLogEntry>;

    // Forgets a creature's log when the creature is destroyed.
    explicit HexCreaturePathLogger(HexWorld* world);
    virtual ~HexCreaturePathLogger();
    HexCreaturePathLogger(const HexCreaturePathLogger&) = delete;
    HexCreaturePathLogger& operator=(const HexCreaturePathLogger&) = delete;

    void start() { running = true; }
    void stop() { running = false; }
    bool isRunning() const { return running; }

    // Appends a line to the creature's log whether or not logging runs;
    // callers test isRunning() first.
    void addPathLog(uint64_t creatureId, uint64_t moverId, std::string info);
    // The creature's log, oldest entry first; an empty log for a creature
    // that has none (the map is not touched).
    const CreatureLog& getCreatureLog(uint64_t creatureId) const;

    void processCreatureDestroyedEvent(HexEvent* event);

private:
    HexWorld* world;          // not owned
    bool running = false;
    uint64_t orderCount = 0;  // entries written so far
    std::unordered_map<uint64_t, CreatureLog> creatureLogs; // by creature id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
