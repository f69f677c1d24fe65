// Dispatch throughput of the event bus: one event type with many field-filtered
// subscribers (the per-creature watches of a populated world), and the plain
// typed dispatch for comparison.
#include "TickHandler.h"
#include "events/EventHandler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
constexpr int EVENTS_PER_DRAIN = 1000;

void postPropertyUpdate(uint64_t creature) {
    auto event = std::make_unique<HexEvent>(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT);
    event->addValue<uint64_t>(HexEvent::CREATURE_ID, creature);
    event->addValue<int32_t>(HexEvent::CREATURE_PROPERTY_TYPE, 3);
    EventHandler::addEvent(std::move(event));
}
} // namespace

// state.range(0) subscribers, each watching its own creature id, all on one event type.
static void BM_FilteredDispatch(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    const uint64_t subscribers = static_cast<uint64_t>(state.range(0));
    int64_t calls = 0;
    std::vector<std::unique_ptr<EventSubscription>> handles;
    handles.reserve(subscribers);
    for (uint64_t creature = 1; creature <= subscribers; ++creature) {
        handles.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creature,
            [&calls](HexEvent*) { ++calls; }, "EventBusBench:1"));
    }
    uint64_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < EVENTS_PER_DRAIN; ++i) {
            next = next * 6364136223846793005ull + 1442695040888963407ull;
            postPropertyUpdate(1 + (next >> 33) % subscribers);
        }
        bus->processEvents();
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * EVENTS_PER_DRAIN);
    handles.clear();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_FilteredDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The plain baseline of the filtered dispatch: the same events as plain
// structs through a plain queue, each handed to the subscribers of its
// creature id in a hash map of vectors.
static void BM_PlainFilteredDispatch(benchmark::State& state) {
    struct PlainEvent {
        uint32_t type;
        uint64_t creatureId;
        int32_t propertyType;
    };
    using Function = std::function<void(const PlainEvent&)>;
    const uint64_t subscribers = static_cast<uint64_t>(state.range(0));
    int64_t calls = 0;
    std::unordered_map<uint64_t, std::vector<Function>> byCreature;
    for (uint64_t creature = 1; creature <= subscribers; ++creature) {
        byCreature[creature].push_back([&calls](const PlainEvent&) { ++calls; });
    }
    std::deque<PlainEvent> queue;
    uint64_t next = 0;
    for (auto _ : state) {
        for (int i = 0; i < EVENTS_PER_DRAIN; ++i) {
            next = next * 6364136223846793005ull + 1442695040888963407ull;
            queue.push_back(PlainEvent{HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, 1 + (next >> 33) % subscribers, 3});
        }
        while (!queue.empty()) {
            PlainEvent event = queue.front();
            queue.pop_front();
            auto found = byCreature.find(event.creatureId);
            if (found == byCreature.end()) continue;
            for (auto& function : found->second) function(event);
        }
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * EVENTS_PER_DRAIN);
}
BENCHMARK(BM_PlainFilteredDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with the profiler running, as once the debug web server asked for a profile.
static void BM_FilteredDispatchProfiled(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->getProfiler()->start();
    BM_FilteredDispatch(state);
    bus->getProfiler()->stop();
}
BENCHMARK(BM_FilteredDispatchProfiled)->Arg(10000)->Unit(benchmark::kMicrosecond);

// state.range(0) plain subscribers of one type: every event reaches each of them.
static void BM_TypedDispatch(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    int64_t calls = 0;
    std::vector<std::unique_ptr<EventSubscription>> handles;
    for (int64_t i = 0; i < state.range(0); ++i) {
        handles.push_back(EventHandler::subscribeToEvent(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, [&calls](HexEvent*) { ++calls; }, "EventBusBench:2"));
    }
    for (auto _ : state) {
        for (int i = 0; i < EVENTS_PER_DRAIN; ++i) postPropertyUpdate(static_cast<uint64_t>(i));
        bus->processEvents();
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * EVENTS_PER_DRAIN);
    handles.clear();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_TypedDispatch)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The subscription churn of a populated tick: state.range(0) brains each
// replace their decision handle for the next tick (a new one-shot is made,
// then the old one cancelled), as every score report does.
static void BM_ReplaceTickSubscription(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    std::vector<std::unique_ptr<EventSubscription>> decisions(static_cast<std::size_t>(state.range(0)));
    const uint32_t next = TickHandler::getInstance()->getTick() + 1;
    const std::string label = "EventBusBench:3";
    for (auto _ : state) {
        for (auto& decision : decisions) {
            decision = EventHandler::subscribeToTickEvent(next, [](HexEvent*) {}, label);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    decisions.clear();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_ReplaceTickSubscription)->Arg(1000)->Unit(benchmark::kMicrosecond);
