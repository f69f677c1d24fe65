/*
 * Ties the pool template to the event handler and the thread id variable through small free
 * functions, so that the header can do with a forward declaration of HexEvent.
 */
#include "pathfinding/PathWorkerPool.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"

namespace path_worker_pool {

std::unique_ptr<EventSubscription> subscribeToTicks(std::function<void(HexEvent*)> handler, std::string label) {
    return EventHandler::subscribeToEvent(HexEvent::TICK_EVENT, std::move(handler), std::move(label));
}

void reportCallbackError(const char* owner, HexEvent* event, const std::string& label, const char* what) {
    EventHandler::reportSubscriberError(owner, "processTickEvent", __LINE__, event, label, what);
}

void setThreadId(int32_t id) { thread_id = id; }

} // namespace path_worker_pool
