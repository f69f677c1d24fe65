// Events made, queued and read: the work of the command-line event benchmark
// (a million creature property updates through a bare queue) and the same
// events through the bus to one subscriber, each beside a plain baseline that
// does the same work with a plain struct event. The counters give the resident
// memory that the queued million events took (first pass of each benchmark).
#include "events/EventHandler.h"
#include "events/EventQueue.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "kinds/CreatureKinds.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t EVENT_COUNT = 1000000;
constexpr uint64_t EVENTS_PER_DRAIN = 1000;

// The plain form of a creature property update.
struct PlainPropertyEvent {
    uint32_t type;
    uint64_t creatureId;
    int32_t property;
    int32_t propertyType;
};

// Resident memory of the process in bytes (Linux), after the heap gave back
// what earlier benchmarks freed. The heap keeps some freed pages resident all
// the same (a trim returns only whole free pages), and a later benchmark that
// reuses them looks smaller than it is: compare the queued_MiB counters of
// runs made each in its own process (--benchmark_filter='^BM_...$').
long residentBytes() {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * 4096;
}

std::unique_ptr<HexEvent> propertyUpdate(uint64_t creature) {
    return HexEvent::makeCreatureUpdatePropertyEvent(creature, static_cast<CreatureKinds::Property>(15),
                                                     CreatureKinds::EFFECTIVE_PROPERTIES);
}

void reportMemory(benchmark::State& state, long queuedBytes) {
    state.counters["queued_MiB"] = static_cast<double>(queuedBytes) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(EVENT_COUNT));
}

void BM_EventMakeQueueRead(benchmark::State& state) {
    long queuedBytes = -1;
    for (auto _ : state) {
        const long before = queuedBytes < 0 ? residentBytes() : 0;
        EventQueue queue;
        for (uint64_t i = 0; i < EVENT_COUNT; ++i) queue.addEvent(propertyUpdate(i));
        if (queuedBytes < 0) queuedBytes = residentBytes() - before;
        uint32_t result = 0;
        while (!queue.isEmpty()) {
            std::unique_ptr<HexEvent> event = queue.readEvent();
            result ^= static_cast<uint32_t>(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
            result ^= static_cast<uint32_t>(
                event->getValue<CreatureKinds::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
        }
        benchmark::DoNotOptimize(result);
    }
    reportMemory(state, queuedBytes);
}
BENCHMARK(BM_EventMakeQueueRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainEventMakeQueueRead(benchmark::State& state) {
    long queuedBytes = -1;
    for (auto _ : state) {
        const long before = queuedBytes < 0 ? residentBytes() : 0;
        std::deque<PlainPropertyEvent> queue;
        for (uint64_t i = 0; i < EVENT_COUNT; ++i) {
            queue.push_back(PlainPropertyEvent{HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, i, 15,
                                               CreatureKinds::EFFECTIVE_PROPERTIES});
        }
        if (queuedBytes < 0) queuedBytes = residentBytes() - before;
        uint32_t result = 0;
        while (!queue.empty()) {
            PlainPropertyEvent event = queue.front();
            queue.pop_front();
            result ^= static_cast<uint32_t>(event.creatureId);
            result ^= static_cast<uint32_t>(event.propertyType);
        }
        benchmark::DoNotOptimize(result);
    }
    reportMemory(state, queuedBytes);
}
BENCHMARK(BM_PlainEventMakeQueueRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// Made, posted on the bus and dispatched to one subscriber that reads two fields.
void BM_EventMakeQueueDispatch(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    uint32_t result = 0;
    auto handle = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_UPDATE_PROPERTY_EVENT,
        [&result](HexEvent* event) {
            result ^= static_cast<uint32_t>(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
            result ^= static_cast<uint32_t>(
                event->getValue<CreatureKinds::PropertyType>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
        },
        subscriptionLabel());
    uint64_t next = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < EVENTS_PER_DRAIN; ++i) EventHandler::addEvent(propertyUpdate(next++));
        bus->processEvents();
    }
    benchmark::DoNotOptimize(result);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(EVENTS_PER_DRAIN));
    handle.reset();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_EventMakeQueueDispatch)->Unit(benchmark::kMicrosecond);

// The same with a plain struct, a plain queue and a plain subscriber list per type.
void BM_PlainEventMakeQueueDispatch(benchmark::State& state) {
    uint32_t result = 0;
    std::vector<std::vector<std::function<void(const PlainPropertyEvent&)>>> subscribers(HexEvent::NUM_EVENT_TYPES);
    subscribers[HexEvent::CREATURE_UPDATE_PROPERTY_EVENT].push_back([&result](const PlainPropertyEvent& event) {
        result ^= static_cast<uint32_t>(event.creatureId);
        result ^= static_cast<uint32_t>(event.propertyType);
    });
    std::deque<PlainPropertyEvent> queue;
    uint64_t next = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < EVENTS_PER_DRAIN; ++i) {
            queue.push_back(PlainPropertyEvent{HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, next++, 15,
                                               CreatureKinds::EFFECTIVE_PROPERTIES});
        }
        while (!queue.empty()) {
            PlainPropertyEvent event = queue.front();
            queue.pop_front();
            for (auto& function : subscribers[event.type]) function(event);
        }
    }
    benchmark::DoNotOptimize(result);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(EVENTS_PER_DRAIN));
}
BENCHMARK(BM_PlainEventMakeQueueDispatch)->Unit(benchmark::kMicrosecond);

} // namespace
