#include "events/EventHandler.h"

#include "Diagnostics.h"
#include "HexStackTracer.h"
#include "TickHandler.h"
#include "events/EventFilterDispatch.h"
#include "events/HexEventPrinter.h"

#include <cstring>
#include <exception>

thread_local constinit int32_t thread_id = 0;

EventHandler::EventHandler()
    : anchor(SubscriptionAnchor::make(this, &cancelThunk)),
      singleFilterHandler(std::make_unique<EventSingleFilterHandler>()),
      doubleFilterHandler(std::make_unique<EventDoubleFilterHandler>()) {}

EventHandler::~EventHandler() {
    // The filter handlers go first, while the bus can still take their unsubscriptions.
    singleFilterHandler.reset();
    doubleFilterHandler.reset();
    // Callables destroyed with the tables may own handles; those must not reach a dying bus.
    SubscriptionAnchor::drop(anchor);
    anchor = nullptr;
}

void EventHandler::refuseEvent(std::unique_ptr<HexEvent> event) {
    if (!event) return;
    {
        // The bus has no lock: a worker's event is refused and the poster is shown.
        int64_t typeNumber = -1;
        try {
            typeNumber = static_cast<int64_t>(event->getValue<HexEvent::EventType>(HexEvent::TYPE));
        } catch (const std::exception& e) {
            DiagnosticLine("EventHandler", "addEvent", __LINE__)
                << "Error. Event without a type posted from a worker thread. " << e.what();
        }
        {
            DiagnosticLine("EventHandler", "addEvent", 80).value("thread_id", thread_id).value("type", typeNumber);
        }
        HexStackTracer::printStack(1);
    }
}

void EventHandler::dropEvent(HexEvent* event) { delete event; }

namespace {

// Starts the stopwatch when the profiler runs; true when it did.
bool startIfProfiling(const EventProfiler& profiler, EventStopwatch& stopwatch) {
    if (!profiler.isRunning()) return false;
    stopwatch.start();
    return true;
}

// The seconds since the stopwatch started; 0 when it was not started for this
// measurement (the profiler came on meanwhile), so no stale start is read.
double stopReading(EventStopwatch& stopwatch, bool started) {
    if (!started) return 0.0;
    stopwatch.stop();
    return stopwatch.seconds();
}

} // namespace

void EventHandler::processEvents() {
    if (draining) {
        DiagnosticLine::warning("EventHandler", __LINE__) << "processEvents called during a drain; refused.";
        return;
    }
    // Whether the profiler runs is asked before each event and after each
    // call, so a profiler switched on during the drain records the rest of
    // it; a measurement that did not start while it ran reports no time.
    bool drainTimed = startIfProfiling(profiler, drainStopwatch);
    const uint32_t tick = TickHandler::getInstance()->getTick();
    numEvents = 0;
    {
        // Whatever happens, the bus leaves the drain usable.
        struct DrainScope {
            EventHandler& bus;
            explicit DrainScope(EventHandler& bus) : bus(bus) { bus.draining = true; }
            ~DrainScope() { bus.draining = false; }
        } scope(*this);

        while (!queue.isEmpty()) {
            if (profiler.isRunning()) [[unlikely]] {
                if (!drainTimed) drainTimed = startIfProfiling(profiler, drainStopwatch);
                const bool eventTimed = startIfProfiling(profiler, eventStopwatch);
                std::unique_ptr<HexEvent> event(queue.popFront());
                HexEvent::Leading leading;
                if (readType(*event, leading)) {
                    const HexEvent::EventType type = leading.type;
                    const uint32_t list = typeList(type);
                    if (list != SubscriberSlots::NONE) callProfiled(subscriptions.getList(list).first, event.get(), tick);
                    // A subscriber may have switched it off meanwhile.
                    if (profiler.isRunning()) reportEvent(tick, type, list, stopReading(eventStopwatch, eventTimed));
                }
                ++numEvents;
                continue;
            }
            // While the profiler stays off, the events go through this inner
            // loop, which asks for the profiler once per event, after it.
            do {
                std::unique_ptr<HexEvent> event(queue.popFront());
                HexEvent::Leading leading;
                if (!readType(*event, leading)) [[unlikely]] {
                    ++numEvents;
                    continue;
                }
                const HexEvent::EventType type = leading.type;
                const TypePlan* plan = planOf(type);
                if (plan != nullptr && plan->count != 0) [[likely]] {
                    callPlan(*plan, event.get(), leading, tick);
                } else {
                    const uint32_t list = typeList(type);
                    if (list != SubscriberSlots::NONE) callFrom(subscriptions.getList(list).first, event.get(), tick);
                }
                ++numEvents;
                if (profiler.isRunning()) [[unlikely]] {
                    reportEvent(tick, type, typeList(type), 0.0);
                    break;
                }
            } while (!queue.isEmpty());
        }
    }
    queue.shrinkIfIdle();
    removeUnsubscribedEntries();
    removeCurrentTickSubscritions();
    if (profiler.isRunning()) {
        profiler.reportEventsTotals(tick, numEvents, stopReading(drainStopwatch, drainTimed));
    }
}

inline bool EventHandler::readType(const HexEvent& event, HexEvent::Leading& leading) {
    if (event.readLeading(leading)) [[likely]] return true;
    // Without a leading TYPE record the filter handlers look for their fields.
    // The type is read into a variable of its own: were the facts' address
    // handed on, they would be kept in memory on the usual path too.
    HexEvent::EventType type;
    if (!readTypeAnywhere(event, type)) return false;
    leading = HexEvent::Leading{event.getRecordBytes().data(), type, HexEvent::NO_SECOND_KEY};
    return true;
}

bool EventHandler::readTypeAnywhere(const HexEvent& event, HexEvent::EventType& type) {
    const uint8_t* typeBytes;
    uint16_t typeSize;
    if (event.findField(HexEvent::TYPE, typeBytes, typeSize) && typeSize >= sizeof(type)) {
        std::memcpy(&type, typeBytes, sizeof(type));
        return true;
    }
    // The field's own read says what is wrong with it.
    try {
        type = event.getValue<HexEvent::EventType>(HexEvent::TYPE);
        return true;
    } catch (const std::exception& e) {
        DiagnosticLine("EventHandler", "processEvents", __LINE__) << "Error. Event without a type dropped. " << e.what();
    }
    return false;
}

inline void EventHandler::callEntry(SubscriberSlots::Slot& entry, HexEvent* event) {
    try {
        entry.function(event);
    } catch (const std::exception& e) {
        reportSubscriberError("EventHandler", "processEvents", __LINE__, event, *entry.label, e.what());
    } catch (...) {
        reportSubscriberError("EventHandler", "processEvents", __LINE__, event, *entry.label, "unknown error");
    }
}

inline void EventHandler::callFrom(uint32_t slot, HexEvent* event, uint32_t tick) {
    // Nothing is erased from the list during a drain, so the links stay
    // valid; a record appended during a call is met by the walk.
    for (; slot != SubscriberSlots::NONE; slot = subscriptions[slot].next) {
        SubscriberSlots::Slot& entry = subscriptions[slot];
        // An unsubscribed entry stands for a no-op.
        if (!entry.removed) callEntry(entry, event);
        if (profiler.isRunning()) [[unlikely]] {
            // This call switched it on: reported untimed, the rest of the list timed.
            profiler.reportSingleCall(tick, *entry.label, 0.0);
            callProfiled(entry.next, event, tick);
            return;
        }
    }
}

inline const EventHandler::TypePlan* EventHandler::planOf(HexEvent::EventType type) {
    if (type >= HexEvent::NUM_EVENT_TYPES) return nullptr;
    TypePlan& plan = plans[type];
    if (plan.version != routeVersion) [[unlikely]] makePlan(type);
    return &plan;
}

void EventHandler::makePlan(HexEvent::EventType type) {
    TypePlan& plan = plans[type];
    plan = TypePlan{};
    plan.version = routeVersion;
    const uint32_t list = typeList(type);
    if (list == SubscriberSlots::NONE || subscriptions.getList(list).count > MAX_PLANNED_HANDLERS) return;
    TypePlan made;
    made.version = routeVersion;
    for (uint32_t slot = subscriptions.getList(list).first; slot != SubscriberSlots::NONE;
         slot = subscriptions[slot].next) {
        const SubscriberSlots::Slot& entry = subscriptions[slot];
        if (entry.removed || slot >= filterRoutes.size() || filterRoutes[slot].id != entry.id) return;
        made.handlers[made.count++] = PlannedHandler{filterRoutes[slot].handler, filterRoutes[slot].filters, slot};
    }
    plan = made;
}

[[gnu::always_inline]] inline void EventHandler::callPlanned(const PlannedHandler& planned, HexEvent* event,
                                                            const HexEvent::Leading& leading) {
    try {
        planned.handler->dispatchType(*planned.filters, event, leading);
    } catch (const std::exception& e) {
        reportSubscriberError("EventHandler", "processEvents", __LINE__, event, *subscriptions[planned.slot].label,
                              e.what());
    } catch (...) {
        reportSubscriberError("EventHandler", "processEvents", __LINE__, event, *subscriptions[planned.slot].label,
                              "unknown error");
    }
}

[[gnu::always_inline]] inline void EventHandler::callPlan(const TypePlan& plan, HexEvent* event,
                                                         const HexEvent::Leading& leading, uint32_t tick) {
    static_assert(MAX_PLANNED_HANDLERS == 2, "a plan calls its first handler, then maybe a second one");
    callPlanned(plan.handlers[0], event, leading);
    // The second handler follows the first unless the first one's calls
    // changed the type's list or switched the profiler on.
    const bool unchanged = plan.version == routeVersion && !profiler.isRunning();
    if (plan.count == 1 && unchanged) [[likely]] return;
    uint32_t last = 0;
    if (plan.count == 2 && unchanged) {
        callPlanned(plan.handlers[1], event, leading);
        last = 1;
    }
    // What the list walk does after the last handler called, when the calls
    // changed the type's list or switched the profiler on.
    if (plan.version != routeVersion || profiler.isRunning()) [[unlikely]] {
        const SubscriberSlots::Slot& entry = subscriptions[plan.handlers[last].slot];
        if (profiler.isRunning()) {
            profiler.reportSingleCall(tick, *entry.label, 0.0);
            callProfiled(entry.next, event, tick);
        } else {
            callFrom(entry.next, event, tick);
        }
    }
}

void EventHandler::callProfiled(uint32_t first, HexEvent* event, uint32_t tick) {
    for (uint32_t slot = first; slot != SubscriberSlots::NONE; slot = subscriptions[slot].next) {
        SubscriberSlots::Slot& entry = subscriptions[slot];
        const bool callTimed = startIfProfiling(profiler, callStopwatch);
        if (entry.removed) {
            nopFunction(event);
        } else {
            callEntry(entry, event);
        }
        if (profiler.isRunning()) {
            profiler.reportSingleCall(tick, *entry.label, stopReading(callStopwatch, callTimed));
        }
    }
}

void EventHandler::reportEvent(uint32_t tick, HexEvent::EventType type, uint32_t list, double seconds) {
    const int32_t count = list == SubscriberSlots::NONE ? 0 : static_cast<int32_t>(subscriptions.getList(list).count);
    profiler.reportSingleEvent(tick, type, count, seconds);
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToEvent(HexEvent::EventType type, EventFunction function,
                                                                  std::string_view label) {
    EventHandler* bus = getInstance();
    auto handle = std::make_unique<EventSubscription>(bus->anchor);
    bus->addTypeRecord(type, *handle, std::move(function), label);
    return handle;
}

std::unique_ptr<EventSubscription> EventHandler::subscribeFilterHandler(HexEvent::EventType type,
                                                                        EventFilterHandlerBase* handler,
                                                                        EventFilterHandlerBase::TypeFilters* filters,
                                                                        EventFunction function, std::string_view label) {
    EventHandler* bus = getInstance();
    auto handle = std::make_unique<EventSubscription>(bus->anchor);
    const uint32_t slot = bus->addTypeRecord(type, *handle, std::move(function), label);
    if (bus->subscriptions[slot].id == handle->getId()) {
        if (slot >= bus->filterRoutes.size()) bus->filterRoutes.resize(slot + 1);
        bus->filterRoutes[slot] = FilterRoute{handle->getId(), handler, filters};
    }
    return handle;
}

uint32_t EventHandler::addTypeRecord(HexEvent::EventType type, EventSubscription& handle, EventFunction function,
                                     std::string_view label) {
    const std::string* interned = SubscriberSlots::internLabel(label);
    const std::size_t index = static_cast<std::size_t>(type);
    if (index >= typeLists.size()) typeLists.resize(index + 1, SubscriberSlots::NONE);
    if (typeLists[index] == SubscriberSlots::NONE) typeLists[index] = subscriptions.makeList();
    bool made = false;
    ++routeVersion;
    const uint32_t slot = subscriptions.add(typeLists[index], handle.getId(), std::move(function), interned, made);
    // Only a subscription id counter moved back under live subscriptions can collide.
    if (!made) {
        DiagnosticLine::warning("EventHandler", __LINE__).value("id", handle.getId())
            << "Duplicate subscription id; not subscribed.";
    }
    handle.attach(slot);
    return slot;
}

void EventHandler::cancelThunk(void* owner, uint32_t slot, uint64_t id) {
    static_cast<EventHandler*>(owner)->unsubscribeSlot(slot, id);
}

void EventHandler::unsubscribeToEvent(HexEvent::EventType type, uint64_t id) {
    if (type >= typeLists.size() || typeLists[type] == SubscriberSlots::NONE) return;
    const uint32_t slot = subscriptions.find(typeLists[type], id);
    if (slot != SubscriberSlots::NONE) unsubscribeSlot(slot, id);
}

void EventHandler::unsubscribeSlot(uint32_t slot, uint64_t id) {
    if (!subscriptions.holds(slot)) return;
    SubscriberSlots::Slot& entry = subscriptions[slot];
    if (entry.id != id || entry.removed) return;
    pendingUnsubscriptions.emplace_back(slot, id);
    entry.removed = true;
    ++routeVersion;
    // During a drain the callable may be the one running now (it unsubscribed
    // itself): moving it out would move a small callable's captures from
    // under it. It stays in place, is skipped, and dies with its entry when
    // the drain ends.
    if (draining) return;
    // Taken out before it dies: a destroyed callable may own another handle.
    EventFunction replaced = std::move(entry.function);
    entry.function = nullptr;
}

void EventHandler::processEventUnsubscriptions() {
    if (draining) {
        DiagnosticLine::warning("EventHandler", __LINE__)
            << "processEventUnsubscriptions called during a drain; refused.";
        return;
    }
    removeUnsubscribedEntries();
}

void EventHandler::removeUnsubscribedEntries() {
    std::vector<std::pair<uint32_t, uint64_t>> pending;
    pending.swap(pendingUnsubscriptions);
    for (const auto& [slot, id] : pending) {
        if (subscriptions[slot].id != id) continue;
        if (slot < filterRoutes.size()) filterRoutes[slot] = FilterRoute{};
        ++routeVersion;
        // The entry's callable dies after the entry is unlinked.
        EventFunction function = subscriptions.erase(slot);
    }
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToTickCountEvent(HexEvent::EventType type,
                                                                           uint32_t current, uint32_t target,
                                                                           EventFunction function,
                                                                           std::string_view label) {
    if (current == target) {
        HexEvent event(type);
        event.addValue<uint32_t>(HexEvent::TICK, current);
        try {
            function(&event);
        } catch (const std::exception& e) {
            reportSubscriberError("EventHandler", "subscribeToTickCountEvent", __LINE__, &event, std::string(label),
                                  e.what());
        } catch (...) {
            reportSubscriberError("EventHandler", "subscribeToTickCountEvent", __LINE__, &event, std::string(label),
                                  "unknown error");
        }
        return std::make_unique<EventSubscription>([](uint64_t) {});
    }
    return getInstance()->singleFilterHandler->subscribe<uint32_t>(type, HexEvent::TICK, target, std::move(function),
                                                                   label);
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToTickEvent(uint32_t tick, EventFunction function,
                                                                      std::string_view label) {
    return subscribeToTickCountEvent(HexEvent::TICK_EVENT, TickHandler::getInstance()->getTick(), tick,
                                     std::move(function), label);
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToSteadyTickEvent(uint32_t steadyTick,
                                                                            EventFunction function,
                                                                            std::string_view label) {
    return subscribeToTickCountEvent(HexEvent::STEADY_TICK_EVENT, TickHandler::getInstance()->getSteadyTick(),
                                     steadyTick, std::move(function), label);
}

void EventHandler::subscribeToTickEvent_nr(uint32_t tick, EventFunction function, std::string_view label) {
    subscribeToTickEvent(tick, std::move(function), label)->cancelUnsubscription();
}

void EventHandler::subscribeToSteadyTickEvent_nr(uint32_t steadyTick, EventFunction function, std::string_view label) {
    subscribeToSteadyTickEvent(steadyTick, std::move(function), label)->cancelUnsubscription();
}

void EventHandler::removeCurrentTickSubscritions() {
    TickHandler* ticks = TickHandler::getInstance();
    singleFilterHandler->removeAllSubscriptions<uint32_t>(HexEvent::TICK_EVENT, HexEvent::TICK, ticks->getTick());
    singleFilterHandler->removeAllSubscriptions<uint32_t>(HexEvent::STEADY_TICK_EVENT, HexEvent::TICK,
                                                          ticks->getSteadyTick());
}

void EventHandler::reset() {
    if (draining) {
        DiagnosticLine::warning("EventHandler", __LINE__) << "reset called during a drain; refused.";
        return;
    }
    queue.clear();
    singleFilterHandler->reset();
    doubleFilterHandler->reset();
    SubscriptionAnchor::drop(anchor);
    anchor = SubscriptionAnchor::make(this, &cancelThunk);
    // The callables die after the tables are empty: a destroyed callable may own a handle.
    typeLists.clear();
    pendingUnsubscriptions.clear();
    filterRoutes.clear();
    ++routeVersion;
    subscriptions.clear();
}

size_t EventHandler::getSubscriptionCount(HexEvent::EventType type) const {
    if (type >= typeLists.size() || typeLists[type] == SubscriberSlots::NONE) return 0;
    return subscriptions.getList(typeLists[type]).count;
}

void EventHandler::reportSubscriberError(const char* file, const char* function, int line, HexEvent* event,
                                         const std::string& label, const char* what) {
    std::string typeName = "unknown";
    try {
        typeName = HexEventPrinter::printEventType(event->getValue<HexEvent::EventType>(HexEvent::TYPE));
    } catch (const std::exception&) {
    }
    (DiagnosticLine(file, function, line) << "Error. Event subscriber failed. ")
        .value("type", typeName)
        .value("label", label)
        << what;
}
