// The one event bus of the process. Every change of state travels as a
// HexEvent: a module posts it with addEvent, the bus appends it to its FIFO
// queue, and once per main-loop step the main thread calls processEvents,
// which hands every queued event (and every event handlers post meanwhile) to
// the callables subscribed to its type, in subscription order. Subscribing
// returns an owned EventSubscription; destroying it unsubscribes at once.
// Beside plain type subscriptions the bus offers one-shots at a game tick or
// steady tick and owns the two field-filter handlers.
//
// Only the main thread touches the bus. An event posted from a thread whose
// thread_id is not 0 is refused with a trace line and the call stack.
#pragma once

#include "events/EventDoubleFilterHandler.h"
#include "events/EventProfiler.h"
#include "events/EventQueue.h"
#include "events/EventSingleFilterHandler.h"
#include "events/EventStopwatch.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriberSlots.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// 0 on the main thread and on service threads that never post; each worker
// thread sets its own nonzero number when it starts (local path workers
// 100 + index, waypoint builder 200, global path workers 300 + index, city
// crawlers 10000 + city id modulo 100).
// constinit: read on every post, without a per-read check for a dynamic
// initialisation that it never has.
extern thread_local constinit int32_t thread_id;

class EventHandler {
public:
    using EventFunction = std::function<void(HexEvent*)>;

    // The process-wide bus, built on first use.
    static EventHandler* getInstance() {
        static EventHandler instance;
        return &instance;
    }
    virtual ~EventHandler();

    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // Events are queued only while initialized; otherwise addEvent drops them silently.
    void initialize() { initialized = true; }
    void terminate() { initialized = false; }
    bool isInitialized() const { return initialized; }

    // Queues the event (main thread, bus initialized) or drops it; either
    // way the caller's pointer is empty afterwards. Taken by reference, so
    // that the pointer goes to the queue without a temporary in between.
    static void addEvent(std::unique_ptr<HexEvent>&& event) {
        HexEvent* posted = event.release();
        if (thread_id == 0 && posted != nullptr) {
            EventHandler* bus = getInstance();
            if (bus->initialized) [[likely]] {
                bus->queue.pushBack(posted);
                return;
            }
            dropEvent(posted);
            return;
        }
        refuseEvent(std::unique_ptr<HexEvent>(posted));
    }
    // One drain: dispatches until the queue is empty, then applies the
    // pending unsubscriptions and drops the one-shots of the current ticks.
    // A subscriber that throws is reported as an "Error. " line and the drain
    // goes on. Refused (with a warning) when called from inside a drain.
    void processEvents();

    // Calls function for every event of the type, after the earlier subscribers.
    static std::unique_ptr<EventSubscription> subscribeToEvent(HexEvent::EventType type, EventFunction function,
                                                              std::string_view label);
    // A filter handler's subscription to a type: as subscribeToEvent with
    // function, which dispatches the event to the handler's keys of the type
    // (filters); the drain calls handler->dispatchType(*filters, event, ...) in
    // its place, in the same turn, without the callable's indirection.
    static std::unique_ptr<EventSubscription> subscribeFilterHandler(HexEvent::EventType type,
                                                                    EventFilterHandlerBase* handler,
                                                                    EventFilterHandlerBase::TypeFilters* filters,
                                                                    EventFunction function, std::string_view label);
    // The handles' unsubscribe function: the entry does nothing from now on
    // and is erased when the current (or next) drain ends.
    void unsubscribeToEvent(HexEvent::EventType type, uint64_t id);
    // Erases the entries of the pending unsubscriptions. Refused inside a drain.
    void processEventUnsubscriptions();

    // Calls function once, with an event of type whose TICK is target: at once
    // when current equals target, otherwise when such an event is dispatched.
    // A target that is never reached never runs.
    static std::unique_ptr<EventSubscription> subscribeToTickCountEvent(HexEvent::EventType type, uint32_t current,
                                                                       uint32_t target, EventFunction function,
                                                                       std::string_view label);
    // One-shot at a game tick (TICK_EVENT).
    static std::unique_ptr<EventSubscription> subscribeToTickEvent(uint32_t tick, EventFunction function,
                                                                  std::string_view label);
    // One-shot at a steady tick (STEADY_TICK_EVENT).
    static std::unique_ptr<EventSubscription> subscribeToSteadyTickEvent(uint32_t steadyTick, EventFunction function,
                                                                        std::string_view label);
    // The same one-shots without a handle: they stay until the drain of their tick ends.
    static void subscribeToTickEvent_nr(uint32_t tick, EventFunction function, std::string_view label);
    static void subscribeToSteadyTickEvent_nr(uint32_t steadyTick, EventFunction function, std::string_view label);

    // Calls function for each event of type whose field key equals value.
    template <typename T>
    static std::unique_ptr<EventSubscription> subscribeToFilteredEvent(HexEvent::EventType type,
                                                                      HexEvent::DataType key, const T& value,
                                                                      EventFunction function, std::string_view label) {
        return getInstance()->singleFilterHandler->subscribe<T>(type, key, value, std::move(function), label);
    }
    // The same without a handle, for a holder that ends the watch itself (FilterWatch::end).
    template <typename T>
    static FilterWatch watchFilteredEvent(HexEvent::EventType type, HexEvent::DataType key, const T& value,
                                          EventFunction function, std::string_view label) {
        return getInstance()->singleFilterHandler->watch<T>(type, key, value, std::move(function), label);
    }
    // Two-field filtered subscriptions: getDoubleFilterHandler()->subscribe(...).
    EventSingleFilterHandler* getSingleFilterHandler() { return singleFilterHandler.get(); }
    EventDoubleFilterHandler* getDoubleFilterHandler() { return doubleFilterHandler.get(); }

    // Drops the one-shots of the current game tick and steady tick.
    void removeCurrentTickSubscritions();
    // Drops every queued event and every subscription; handles held elsewhere
    // stay valid and cancel nothing any more. Refused inside a drain.
    void reset();

    EventProfiler* getProfiler() { return &profiler; }
    // Events dispatched by the running drain, or by the last one.
    int32_t getNumEvents() const { return numEvents; }
    bool isDraining() const { return draining; }
    // Number of subscriptions of a type, pending unsubscriptions included.
    size_t getSubscriptionCount(HexEvent::EventType type) const;
    // The stand-by callable of an unsubscribed entry.
    void nopFunction(HexEvent*) {}

    // Prints the "Error. " diagnostic of a subscriber that threw.
    static void reportSubscriberError(const char* file, const char* function, int line, HexEvent* event,
                                      const std::string& label, const char* what);

private:
    EventHandler();

    // addEvent off the main thread: the event is refused with a trace line and the call stack.
    static void refuseEvent(std::unique_ptr<HexEvent> event);
    // addEvent while the bus is not initialized: the event is silently destroyed.
    static void dropEvent(HexEvent* event);
    void removeUnsubscribedEntries();
    // The event's kind and leading facts; false (with an "Error. " line) when
    // it has no kind. An event whose first record is not a 4-byte TYPE gets
    // no second key, so the filter handlers look for their fields.
    static bool readType(const HexEvent& event, HexEvent::Leading& leading);
    // readType for an event whose first record is not a 4-byte TYPE.
    static bool readTypeAnywhere(const HexEvent& event, HexEvent::EventType& type);
    // The type's subscriber list, or NONE.
    uint32_t typeList(HexEvent::EventType type) const {
        return type < typeLists.size() ? typeLists[type] : SubscriberSlots::NONE;
    }
    // A filter handler's subscription, by its record.
    struct FilterRoute {
        uint64_t id = 0; // the record's subscription id; 0: the record is no filter handler's
        EventFilterHandlerBase* handler = nullptr;
        EventFilterHandlerBase::TypeFilters* filters = nullptr; // the handler's keys of the record's type
    };

    // subscribeToEvent's work; the record's slot.
    uint32_t addTypeRecord(HexEvent::EventType type, EventSubscription& handle, EventFunction function,
                           std::string_view label);
    // One call of a live entry; a throw is reported and swallowed.
    void callEntry(SubscriberSlots::Slot& entry, HexEvent* event);
    // How the drain hands on an event of a type. Most filtered types have as
    // their only subscribers on the bus one or both filter handlers: the
    // drain then calls their dispatches straight away, in the list's order,
    // instead of walking the type's list.
    struct PlannedHandler {
        EventFilterHandlerBase* handler = nullptr;
        EventFilterHandlerBase::TypeFilters* filters = nullptr; // its keys of the type
        uint32_t slot = SubscriberSlots::NONE;                  // its record
    };
    static constexpr uint32_t MAX_PLANNED_HANDLERS = 2;
    struct TypePlan {
        uint64_t version = 0; // the routeVersion it was made at; stale once that moves
        uint32_t count = 0;   // handlers planned; 0: walk the list
        std::array<PlannedHandler, MAX_PLANNED_HANDLERS> handlers; // the type's records, in list order
    };
    // The plan of the type, made again when stale; null for a type beyond the known kinds.
    const TypePlan* planOf(HexEvent::EventType type);
    void makePlan(HexEvent::EventType type);
    // Hands the event to the plan's filter handlers, then to the records a call appended to the type's list.
    void callPlan(const TypePlan& plan, HexEvent* event, const HexEvent::Leading& leading, uint32_t tick);
    // One planned handler's dispatch; a throw is reported under its record's label.
    void callPlanned(const PlannedHandler& planned, HexEvent* event, const HexEvent::Leading& leading);
    // Calls the records of a list from slot on, as the drain does.
    void callFrom(uint32_t slot, HexEvent* event, uint32_t tick);
    // Calls the records of a list from slot first on, each timed and reported to the profiler.
    void callProfiled(uint32_t first, HexEvent* event, uint32_t tick);
    void reportEvent(uint32_t tick, HexEvent::EventType type, uint32_t list, double seconds);
    static void cancelThunk(void* owner, uint32_t slot, uint64_t id);
    // A handle's unsubscription: the record in slot, when it still bears id.
    void unsubscribeSlot(uint32_t slot, uint64_t id);

    bool initialized = false; // events are queued only while set
    int32_t numEvents = 0;    // events dispatched by the current or last drain
    EventQueue queue;
    // The type subscriptions: one list per event type in increasing id; a
    // record unsubscribed since the last drain ended stays, marked removed,
    // and is visited as a no-op until the drain ends.
    SubscriberSlots subscriptions;
    std::vector<uint32_t> typeLists; // event type -> its list in subscriptions; NONE until the type is entered
    std::vector<std::pair<uint32_t, uint64_t>> pendingUnsubscriptions; // (slot, id), in the order made
    std::vector<FilterRoute> filterRoutes; // by record slot of the type subscriptions
    // Moves whenever a record enters or leaves a type's list.
    uint64_t routeVersion = 1;
    std::array<TypePlan, HexEvent::NUM_EVENT_TYPES> plans; // by event type
    EventProfiler profiler;
    EventStopwatch drainStopwatch;
    EventStopwatch eventStopwatch;
    EventStopwatch callStopwatch;
    bool draining = false; // a drain is running
    // Handles reach the bus through it; replaced by reset() and dropped at
    // destruction, so older handles then touch nothing.
    SubscriptionAnchor* anchor = nullptr;
    std::unique_ptr<EventSingleFilterHandler> singleFilterHandler;
    std::unique_ptr<EventDoubleFilterHandler> doubleFilterHandler;
};
