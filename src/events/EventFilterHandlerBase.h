// Common state of the field-filter handlers: the handler's own bus
// subscriptions (one per filtered event type), the removals deferred while the
// handler dispatches, and the calling of one value's subscribers.
//
// A dispatch walks the subscriber maps in place, so every removal requested
// while the handler dispatches is deferred until its outermost dispatch ends;
// removed subscribers are marked and skipped meanwhile. Main thread only.
#pragma once

#include "events/EventStopwatch.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EventFilterHandlerBase {
public:
    using EventFunction = std::function<void(HexEvent*)>;

    struct SubscriptionData {
        EventFunction function;
        std::string label;    // subscribing source file and line, for the profiler and error lines
        bool removed = false; // removed during a dispatch; erased when the dispatch ends
    };
    // The subscribers of one value, by subscription id (= subscription order).
    using SubscriberMap = std::map<uint64_t, SubscriptionData>;

    // Label of the handlers' own bus subscriptions.
    static constexpr const char* TYPE_SUBSCRIPTION_LABEL = "EventFilterHandler:24";

    EventFilterHandlerBase();
    virtual ~EventFilterHandlerBase();

    EventFilterHandlerBase(const EventFilterHandlerBase&) = delete;
    EventFilterHandlerBase& operator=(const EventFilterHandlerBase&) = delete;

    // The callable of the handler's bus subscriptions.
    virtual void processEvent(HexEvent* event) = 0;

    // Subscribes the handler on the bus for the type, once.
    void subscribeToEventType(HexEvent::EventType type);
    // Calls the live subscribers of one value in increasing id. A subscriber
    // that throws is reported and the next one is called.
    void callSubscriptions(SubscriberMap& subscribers, HexEvent* event);
    void beginDispatch() { ++dispatchDepth; }
    // Runs the deferred removals when the outermost dispatch ends.
    void endDispatch();
    // Runs and drops the deferred removals whatever the dispatch depth.
    void processUnsubscriptions();
    // Drops the handler's bus subscriptions and deferred removals; handles
    // handed out before stop acting on this handler.
    void resetBase();

    int32_t getDispatchDepth() const { return dispatchDepth; }

protected:
    // Brackets one dispatch; restores the depth however the dispatch ends.
    class DispatchScope {
    public:
        explicit DispatchScope(EventFilterHandlerBase& handler) : handler(handler) { handler.beginDispatch(); }
        ~DispatchScope() { handler.endDispatch(); }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        EventFilterHandlerBase& handler;
    };

    // Prints the "Error. " line of a filter that could not be applied to an event.
    static void reportFilterError(HexEvent* event, const char* what);
    static void reportDuplicateId(uint64_t id);
    static void reportRefusedReset();

    int32_t dispatchDepth = 0; // processEvent calls of this handler now running
    std::vector<std::function<void()>> pendingOperations; // removals requested while dispatching, in order
    std::map<HexEvent::EventType, std::unique_ptr<EventSubscription>> typeSubscriptions; // own bus subscriptions
    EventStopwatch callStopwatch; // times one filtered call
    // Handles hold a weak reference: once this is replaced (reset) or gone
    // (destruction), destroying an old handle touches nothing.
    std::shared_ptr<const char> lifetimeToken;
};
