/*
 * Folds each reported path result into the window being recorded, as one record per creature plus
 * pool totals, while readers get the other window. Tick events make the two swap roles, and
 * averages are kept up to date on arrival, so reading computes nothing.
 */
#include "pathfinding/HexGlobalPathFinderProfiler.h"

#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

HexGlobalPathFinderProfiler::HexGlobalPathFinderProfiler(HexWorld* world) : world(world) {
    windows[0] = std::make_unique<GlobalPathProfileData>();
    windows[1] = std::make_unique<GlobalPathProfileData>();
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel()));
}

HexGlobalPathFinderProfiler::~HexGlobalPathFinderProfiler() { subscriptions.clear(); }

void HexGlobalPathFinderProfiler::stop() {
    running = false;
    subscriptions.clear();
}

void HexGlobalPathFinderProfiler::setProfileDuration(uint32_t ticks) {
    if (ticks != 0) {
        profileDuration = ticks;
    }
}

const GlobalPathProfileData& HexGlobalPathFinderProfiler::getProfileData() const { return *windows[1 - currentWindow]; }

const GlobalPathProfileData& HexGlobalPathFinderProfiler::getCurrentData() const { return *windows[currentWindow]; }

void HexGlobalPathFinderProfiler::processTickEvent(HexEvent* event) {
    const uint32_t tick = event->getValue<uint32_t>(HexEvent::TICK);
    if (tick % profileDuration == 0) {
        // The window just recorded becomes the finished one and the older is emptied in place, so
        // a reference kept from getProfileData now shows the window being recorded.
        currentWindow = 1 - currentWindow;
        *windows[currentWindow] = GlobalPathProfileData{};
    }
}

void HexGlobalPathFinderProfiler::reportPathResult(const HexGlobalPathThreader::PathResultDef& result) {
    GlobalPathProfileData& window = *windows[currentWindow];
    const double seconds = result.search_time;
    const int size = static_cast<int>(result.waypoints.size());
    auto found = window.creature_records.find(result.creature_id);
    if (found == window.creature_records.end()) {
        // The first path sets both extremes; a minimum starting at 0 could never be undercut.
        window.creature_records[result.creature_id] = {result.creature_id, 1, seconds, seconds, seconds, size, size};
    } else {
        CreatureGlobalPathProfileData& record = found->second;
        ++record.num_paths;
        // On equal times the earlier path's size stays.
        if (seconds < record.min_time) {
            record.min_time = seconds;
            record.min_size = size;
        }
        if (seconds > record.max_time) {
            record.max_time = seconds;
            record.max_size = size;
        }
        // Needs num_paths already raised: after 2 s, a second path of 4 s gives 2 + (4 - 2) / 2 =
        // 3 s.
        record.average_time += (seconds - record.average_time) / record.num_paths;
    }
    window.total_time += seconds;
}

void HexGlobalPathFinderProfiler::reportBlockedTime(double seconds) { windows[currentWindow]->blocked_time += seconds; }
