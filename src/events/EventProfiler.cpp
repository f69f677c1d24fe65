/*
 * Adds up subscriber and drain times in the ring slot of the current tick. The report methods
 * first pass through checkCurrentTick, which steps to the next slot and empties its maps when the
 * tick changes. Times and counts per kind and per label accumulate within a tick, while the drain
 * totals are overwritten.
 */
#include "events/EventProfiler.h"

// Relies on profileDuration being declared before profileData, so its default is set when the ring
// is sized.
EventProfiler::EventProfiler() : profileData(profileDuration) {}

void EventProfiler::setProfileDuration(uint32_t count) {
    if (count == 0) count = 1; // a ring needs a slot to write into
    profileDuration = count;
    profileData.resize(count);
    // Shrinking to 4 slots while at index 7 moves the index to 3.
    if (static_cast<uint32_t>(currentIndex) >= count) currentIndex = static_cast<int32_t>(count - 1);
}

void EventProfiler::checkCurrentTick(uint32_t tick) {
    if (tick == currentTick) return;
    currentTick = tick;
    // Wraps onto the oldest slot: with 3 slots, index 2 is followed by 3 % 3 = 0.
    currentIndex = static_cast<int32_t>((static_cast<uint32_t>(currentIndex) + 1u) % profileDuration);
    TickEventData& slot = profileData[static_cast<size_t>(currentIndex)];
    slot.perEvent.clear();
    slot.perCallback.clear();
}

void EventProfiler::reportSingleEvent(uint32_t tick, HexEvent::EventType type, int32_t subscriberCount,
                                      double seconds) {
    checkCurrentTick(tick);
    EventData& data = profileData[static_cast<size_t>(currentIndex)].perEvent[type];
    data.time += seconds;
    data.count += subscriberCount;
}

void EventProfiler::reportSingleCall(uint32_t tick, const std::string& label, double seconds) {
    checkCurrentTick(tick);
    auto& perCallback = profileData[static_cast<size_t>(currentIndex)].perCallback;
    auto it = perCallback.find(label);
    if (it == perCallback.end()) it = perCallback.emplace(label, EventData{}).first;
    it->second.time += seconds;
    it->second.count += 1;
}

void EventProfiler::reportEventsTotals(uint32_t tick, int32_t eventCount, double seconds) {
    checkCurrentTick(tick);
    TickEventData& slot = profileData[static_cast<size_t>(currentIndex)];
    slot.tick = tick;
    slot.totalEventCount = eventCount;
    slot.totalTime = seconds;
}
