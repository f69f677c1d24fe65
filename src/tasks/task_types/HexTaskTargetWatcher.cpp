/*
 * Wraps two kinds of subscription, one to a target's events and one to a future tick, and stores
 * each handle in the caller's list, whose lifetime decides how long they stay active.
 */
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

void HexTaskTargetWatcher::watch(HexEvent::EventType type, HexEvent::DataType field, uint64_t targetId,
                                 std::function<void(HexEvent*)> handler, Subscriptions& subscriptions,
                                 std::string label) {
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        type, field, targetId, std::move(handler), std::move(label)));
}

void HexTaskTargetWatcher::scheduleAbortRequest(uint64_t taskId, Subscriptions& subscriptions) {
    // At tick 100 the request goes out at tick 120. The callback copies the task id and so never
    // touches the task object.
    subscriptions.push_back(EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + ABORT_DELAY,
        [taskId](HexEvent*) { EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(taskId)); },
        subscriptionLabel()));
}
