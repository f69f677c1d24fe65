// The target watcher of the task kinds whose item or creature may vanish
// before the task is done (pick, use on terrain, ability on an item, kill,
// ability on a creature, stock). The task watches its target's disappearance
// event and, 20 ticks after each one, asks for its own abort. The delay lets
// an executor that is acting on the target right now finish its own step
// first. Every handle goes into the task's own subscription list, so a task
// destroyed within the delay sends nothing.
// Main thread only.
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;

class HexTaskTargetWatcher {
public:
    using Subscriptions = std::vector<std::unique_ptr<EventSubscription>>;

    // Ticks between the target's disappearance and the abort request.
    static constexpr uint32_t ABORT_DELAY = 20;

    // Calls handler for every event of the type whose unsigned 64-bit field
    // equals targetId; the handle is appended to subscriptions.
    static void watch(HexEvent::EventType type, HexEvent::DataType field, uint64_t targetId,
                      std::function<void(HexEvent*)> handler, Subscriptions& subscriptions, std::string label);
    // Sends TASK_ABORT_REQUEST_EVENT for the task ABORT_DELAY ticks from now,
    // without testing anything then; the handle is appended to subscriptions.
    static void scheduleAbortRequest(uint64_t taskId, Subscriptions& subscriptions);
};
