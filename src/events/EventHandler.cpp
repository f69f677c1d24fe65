#include "events/EventHandler.h"

#include "Diagnostics.h"
#include "HexStackTracer.h"
#include "TickHandler.h"
#include "events/HexEventPrinter.h"

#include <exception>

thread_local int32_t thread_id = 0;

EventHandler* EventHandler::getInstance() {
    static EventHandler instance;
    return &instance;
}

EventHandler::EventHandler()
    : queue(std::make_unique<EventQueue>()),
      lifetimeToken(std::make_shared<const char>(0)),
      singleFilterHandler(std::make_unique<EventSingleFilterHandler>()),
      doubleFilterHandler(std::make_unique<EventDoubleFilterHandler>()) {}

EventHandler::~EventHandler() {
    // The filter handlers go first, while the bus can still take their unsubscriptions.
    singleFilterHandler.reset();
    doubleFilterHandler.reset();
    // Callables destroyed with the maps may own handles; those must not reach a dying bus.
    lifetimeToken.reset();
}

void EventHandler::addEvent(std::unique_ptr<HexEvent> event) {
    if (!event) return;
    if (thread_id != 0) {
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
        return;
    }
    EventHandler* bus = getInstance();
    if (bus->initialized) bus->queue->addEvent(std::move(event));
}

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
    // Whether the profiler runs is asked at each measuring step, so a profiler
    // switched on during the drain records the rest of it; a measurement that
    // did not start while it ran reports no time.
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

        while (!queue->isEmpty()) {
            if (!drainTimed) drainTimed = startIfProfiling(profiler, drainStopwatch);
            const bool eventTimed = startIfProfiling(profiler, eventStopwatch);
            std::unique_ptr<HexEvent> event = queue->readEvent();
            HexEvent::EventType type;
            try {
                type = event->getValue<HexEvent::EventType>(HexEvent::TYPE);
            } catch (const std::exception& e) {
                DiagnosticLine("EventHandler", "processEvents", __LINE__)
                    << "Error. Event without a type dropped. " << e.what();
                ++numEvents;
                continue;
            }
            auto typeEntry = subscriptions.find(type);
            if (typeEntry != subscriptions.end()) {
                // Nothing is erased from this map during a drain, so the iterator
                // stays valid; an entry added during a call is met by the increment.
                auto& entries = typeEntry->second;
                for (auto it = entries.begin(); it != entries.end(); ++it) {
                    const bool callTimed = startIfProfiling(profiler, callStopwatch);
                    try {
                        if (it->second.unsubscribed) {
                            nopFunction(event.get());
                        } else {
                            it->second.function(event.get());
                        }
                    } catch (const std::exception& e) {
                        reportSubscriberError("EventHandler", "processEvents", __LINE__, event.get(),
                                              it->second.label, e.what());
                    } catch (...) {
                        reportSubscriberError("EventHandler", "processEvents", __LINE__, event.get(),
                                              it->second.label, "unknown error");
                    }
                    if (profiler.isRunning()) {
                        profiler.reportSingleCall(tick, it->second.label, stopReading(callStopwatch, callTimed));
                    }
                }
            }
            ++numEvents;
            if (profiler.isRunning()) {
                int32_t count = typeEntry == subscriptions.end() ? 0 : static_cast<int32_t>(typeEntry->second.size());
                profiler.reportSingleEvent(tick, type, count, stopReading(eventStopwatch, eventTimed));
            }
        }
    }
    removeUnsubscribedEntries();
    removeCurrentTickSubscritions();
    if (profiler.isRunning()) {
        profiler.reportEventsTotals(tick, numEvents, stopReading(drainStopwatch, drainTimed));
    }
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToEvent(HexEvent::EventType type, EventFunction function,
                                                                  std::string label) {
    EventHandler* bus = getInstance();
    std::weak_ptr<const char> token = bus->lifetimeToken;
    auto handle = std::make_unique<EventSubscription>([bus, token, type](uint64_t id) {
        if (!token.expired()) bus->unsubscribeToEvent(type, id);
    });
    SubscriptionData subscription{std::move(function), std::move(label), false};
    bool made = bus->subscriptions[type].emplace(handle->getId(), std::move(subscription)).second;
    // Only a subscription id counter moved back under live subscriptions can collide.
    if (!made) {
        DiagnosticLine::warning("EventHandler", __LINE__).value("id", handle->getId())
            << "Duplicate subscription id; not subscribed.";
    }
    return handle;
}

void EventHandler::unsubscribeToEvent(HexEvent::EventType type, uint64_t id) {
    auto typeEntry = subscriptions.find(type);
    if (typeEntry == subscriptions.end()) return;
    auto entry = typeEntry->second.find(id);
    if (entry == typeEntry->second.end()) return;
    if (entry->second.unsubscribed) return;
    pendingUnsubscriptions.emplace_back(type, id);
    if (draining) {
        // The callable may be the one running now (it unsubscribed itself):
        // moving it out would move a small callable's captures from under it.
        // It stays in place, is skipped, and dies with its entry when the drain ends.
        entry->second.unsubscribed = true;
        return;
    }
    // Taken out before it dies: a destroyed callable may own another handle.
    EventFunction replaced = std::move(entry->second.function);
    entry->second.function = [this](HexEvent* event) { nopFunction(event); };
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
    std::vector<std::pair<HexEvent::EventType, uint64_t>> pending;
    pending.swap(pendingUnsubscriptions);
    for (const auto& [type, id] : pending) {
        auto typeEntry = subscriptions.find(type);
        if (typeEntry != subscriptions.end()) typeEntry->second.erase(id);
    }
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToTickCountEvent(HexEvent::EventType type,
                                                                           uint32_t current, uint32_t target,
                                                                           EventFunction function,
                                                                           std::string label) {
    if (current == target) {
        HexEvent event(type);
        event.addValue<uint32_t>(HexEvent::TICK, current);
        try {
            function(&event);
        } catch (const std::exception& e) {
            reportSubscriberError("EventHandler", "subscribeToTickCountEvent", __LINE__, &event, label, e.what());
        } catch (...) {
            reportSubscriberError("EventHandler", "subscribeToTickCountEvent", __LINE__, &event, label,
                                  "unknown error");
        }
        return std::make_unique<EventSubscription>([](uint64_t) {});
    }
    return getInstance()->singleFilterHandler->subscribe<uint32_t>(type, HexEvent::TICK, target, std::move(function),
                                                                   std::move(label));
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToTickEvent(uint32_t tick, EventFunction function,
                                                                      std::string label) {
    return subscribeToTickCountEvent(HexEvent::TICK_EVENT, TickHandler::getInstance()->getTick(), tick,
                                     std::move(function), std::move(label));
}

std::unique_ptr<EventSubscription> EventHandler::subscribeToSteadyTickEvent(uint32_t steadyTick,
                                                                            EventFunction function,
                                                                            std::string label) {
    return subscribeToTickCountEvent(HexEvent::STEADY_TICK_EVENT, TickHandler::getInstance()->getSteadyTick(),
                                     steadyTick, std::move(function), std::move(label));
}

void EventHandler::subscribeToTickEvent_nr(uint32_t tick, EventFunction function, std::string label) {
    subscribeToTickEvent(tick, std::move(function), std::move(label))->cancelUnsubscription();
}

void EventHandler::subscribeToSteadyTickEvent_nr(uint32_t steadyTick, EventFunction function, std::string label) {
    subscribeToSteadyTickEvent(steadyTick, std::move(function), std::move(label))->cancelUnsubscription();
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
    queue = std::make_unique<EventQueue>();
    singleFilterHandler->reset();
    doubleFilterHandler->reset();
    lifetimeToken = std::make_shared<const char>(0);
    // Taken out before they die: a destroyed callable may own a handle.
    std::map<HexEvent::EventType, std::map<uint64_t, SubscriptionData>> oldSubscriptions;
    oldSubscriptions.swap(subscriptions);
    pendingUnsubscriptions.clear();
}

size_t EventHandler::getSubscriptionCount(HexEvent::EventType type) const {
    auto typeEntry = subscriptions.find(type);
    return typeEntry == subscriptions.end() ? 0 : typeEntry->second.size();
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
