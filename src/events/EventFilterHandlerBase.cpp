#include "events/EventFilterHandlerBase.h"

#include "Diagnostics.h"
#include "TickHandler.h"
#include "events/EventHandler.h"

#include <exception>

EventFilterHandlerBase::EventFilterHandlerBase() : lifetimeToken(std::make_shared<const char>(0)) {}

EventFilterHandlerBase::~EventFilterHandlerBase() {
    // Handles of this handler that outlive it must not reach it.
    lifetimeToken.reset();
}

void EventFilterHandlerBase::subscribeToEventType(HexEvent::EventType type) {
    if (typeSubscriptions.count(type) != 0) return;
    typeSubscriptions[type] = EventHandler::subscribeToEvent(
        type, [this](HexEvent* event) { processEvent(event); }, TYPE_SUBSCRIPTION_LABEL);
}

void EventFilterHandlerBase::callSubscriptions(SubscriberMap& subscribers, HexEvent* event) {
    EventProfiler* profiler = EventHandler::getInstance()->getProfiler();
    // Entries are never erased while the handler dispatches, so the iterator
    // stays valid, and an entry added during a call is met by the increment.
    for (auto it = subscribers.begin(); it != subscribers.end(); ++it) {
        SubscriptionData& data = it->second;
        if (data.removed) continue;
        bool profiling = profiler->isRunning();
        if (profiling) callStopwatch.start();
        try {
            data.function(event);
        } catch (const std::exception& e) {
            EventHandler::reportSubscriberError("EventFilterHandler", "callSubscriptions", __LINE__, event,
                                                data.label, e.what());
        } catch (...) {
            EventHandler::reportSubscriberError("EventFilterHandler", "callSubscriptions", __LINE__, event,
                                                data.label, "unknown error");
        }
        if (profiling) {
            callStopwatch.stop();
            profiler->reportSingleCall(TickHandler::getInstance()->getTick(), data.label, callStopwatch.seconds());
        }
    }
}

void EventFilterHandlerBase::endDispatch() {
    --dispatchDepth;
    if (dispatchDepth == 0 && !pendingOperations.empty()) processUnsubscriptions();
}

void EventFilterHandlerBase::processUnsubscriptions() {
    // Taken out first: an operation may destroy a callable whose captures
    // unsubscribe something else of this handler.
    std::vector<std::function<void()>> operations;
    operations.swap(pendingOperations);
    for (auto& operation : operations) operation();
}

void EventFilterHandlerBase::resetBase() {
    lifetimeToken = std::make_shared<const char>(0);
    std::map<HexEvent::EventType, std::unique_ptr<EventSubscription>> ownSubscriptions;
    ownSubscriptions.swap(typeSubscriptions);
    ownSubscriptions.clear();
    std::vector<std::function<void()>> dropped;
    dropped.swap(pendingOperations);
    dropped.clear();
    dispatchDepth = 0;
}

void EventFilterHandlerBase::reportFilterError(HexEvent* event, const char* what) {
    EventHandler::reportSubscriberError("EventFilterHandler", "processEvent", __LINE__, event,
                                        TYPE_SUBSCRIPTION_LABEL, what);
}

void EventFilterHandlerBase::reportDuplicateId(uint64_t id) {
    DiagnosticLine::warning("EventFilterHandler", __LINE__).value("id", id)
        << "Duplicate subscription id; not subscribed.";
}

void EventFilterHandlerBase::reportRefusedReset() {
    DiagnosticLine::warning("EventFilterHandler", __LINE__) << "reset called during a dispatch; refused.";
}
