// Records how long the event bus spends per game tick: per event kind, per
// subscriber label and per drain. Idle until the debug web server first asks
// for a profile; from then on every drain of the bus reports into it. Keeps the
// most recent ticks in a ring of fixed length that the web server reads.
//
// Main thread writes during drains; the web server reads and starts it only
// while the main thread is parked between ticks, so there is no lock.
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class EventProfiler {
public:
    // Accumulated time and count of one event kind or one subscriber label.
    struct EventData {
        double time = 0.0; // seconds
        int32_t count = 0; // subscriber calls (per kind) or calls (per label)
    };

    // One slot of the ring: one game tick.
    struct TickEventData {
        uint32_t tick = 0;           // game tick held by this slot; 0 in a slot never filled
        double totalTime = 0.0;      // seconds of the last drain in this tick
        int32_t totalEventCount = 0; // events handled by that drain
        std::map<HexEvent::EventType, EventData> perEvent;
        std::map<std::string, EventData, std::less<>> perCallback; // by subscriber label
    };

    EventProfiler();
    virtual ~EventProfiler() = default;

    void start() { running = true; }
    void stop() { running = false; }
    bool isRunning() const { return running; }

    // Resizes the ring, keeping the data of the slots that remain. A count of 0
    // is taken as 1; the write position is kept inside the ring.
    void setProfileDuration(uint32_t count);
    uint32_t getProfileDuration() const { return profileDuration; }
    // The ring in slot order, which is not time order; a slot's tick says which tick it holds.
    std::vector<TickEventData>& getProfileData() { return profileData; }
    int32_t getCurrentIndex() const { return currentIndex; }

    // Moves to a fresh slot when the tick differs from the one being recorded.
    void checkCurrentTick(uint32_t tick);
    // One handled event of a kind that had subscriberCount subscriptions.
    void reportSingleEvent(uint32_t tick, HexEvent::EventType type, int32_t subscriberCount, double seconds);
    // One call of one subscriber.
    void reportSingleCall(uint32_t tick, const std::string& label, double seconds);
    // The totals of one drain; replaces the slot's previous totals.
    void reportEventsTotals(uint32_t tick, int32_t eventCount, double seconds);

private:
    bool running = false;
    uint32_t profileDuration = 10000; // slots in the ring
    std::vector<TickEventData> profileData;
    int32_t currentIndex = 0;  // slot of the tick being recorded
    uint32_t currentTick = 0;  // game tick of that slot
};
