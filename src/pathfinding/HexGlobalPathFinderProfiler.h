// Measures the global path pool when asked to: per creature, how many global
// paths were delivered, how long their searches took at least, at most and on
// average, and how many waypoints the fastest and slowest had; for the pool,
// the summed search time and the time the main loop was blocked waiting for
// it. It records into the current of two windows and switches windows at
// every tick that is a multiple of the profile duration, so readers always see
// the last complete window.
//
// Threads: main thread only (the tick handler, the pool's reports from its
// delivery and wait, start and the readers); no lock.
#pragma once

#include "pathfinding/HexGlobalPathThreader.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

struct GlobalPathProfileData;

class HexGlobalPathFinderProfiler {
public:
    struct CreatureGlobalPathProfileData {
        uint64_t creature_id = 0;
        int num_paths = 0;
        double min_time = 0.0;     // seconds
        double max_time = 0.0;     // seconds
        double average_time = 0.0; // seconds, running mean
        int max_size = 0;          // waypoints of the path with the longest search
        int min_size = 0;          // waypoints of the path with the shortest search
    };

    static constexpr uint32_t DEFAULT_PROFILE_DURATION = 1000;

    // Not recording; rotates windows from the first TICK_EVENT on.
    explicit HexGlobalPathFinderProfiler(HexWorld* world);
    virtual ~HexGlobalPathFinderProfiler();
    HexGlobalPathFinderProfiler(const HexGlobalPathFinderProfiler&) = delete;
    HexGlobalPathFinderProfiler& operator=(const HexGlobalPathFinderProfiler&) = delete;

    void start() { running = true; }
    bool isRunning() const { return running; }
    // Stops recording and the window rotation for good.
    void stop();
    // Window length in ticks; 0 is refused (the windows would never switch
    // at a defined tick) and leaves the duration as it was.
    void setProfileDuration(uint32_t ticks);
    uint32_t getProfileDuration() const { return profileDuration; }

    // The finished window.
    const GlobalPathProfileData& getProfileData() const;
    const GlobalPathProfileData& getFinishedData() const { return getProfileData(); }
    // The window being recorded.
    const GlobalPathProfileData& getCurrentData() const;

    void reportPathResult(const HexGlobalPathThreader::PathResultDef& result);
    void reportBlockedTime(double seconds);
    void processTickEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    bool running = false;
    uint32_t profileDuration = DEFAULT_PROFILE_DURATION;
    int currentWindow = 0;
    std::array<std::unique_ptr<GlobalPathProfileData>, 2> windows;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};

// One profiling window.
struct GlobalPathProfileData {
    std::map<uint64_t, HexGlobalPathFinderProfiler::CreatureGlobalPathProfileData> creature_records;
    double total_time = 0.0;   // seconds searched
    double blocked_time = 0.0; // seconds the main loop waited on the pool
};
