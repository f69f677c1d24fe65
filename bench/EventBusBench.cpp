// Dispatch throughput of the event bus: one event type with many field-filtered
// subscribers (the per-creature watches of a populated world), and the plain
// typed dispatch for comparison.
#include "TickHandler.h"
#include "behavior/IdWatchMap.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "kinds/CreatureKinds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creature, [&calls](HexEvent*) { ++calls; },
            subscriptionLabel()));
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
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, [&calls](HexEvent*) { ++calls; }, subscriptionLabel()));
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
    const std::string label = subscriptionLabel();
    for (auto _ : state) {
        for (auto& decision : decisions) {
            decision = EventHandler::subscribeToTickEvent(
                next, [](HexEvent*) {}, label);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    decisions.clear();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_ReplaceTickSubscription)->Arg(1000)->Unit(benchmark::kMicrosecond);

namespace {
constexpr int CHURN_PER_ROUND = 1000;
constexpr uint64_t CHURN_CREATURES = 1000;
} // namespace

// The watch churn of a crowd on the move: state.range(0) two-field watches
// (one creature's one property, as a target setter watches the looks of each
// creature near it) are live, about ten per watched creature, and each round
// ends 1,000 of them at random and makes as many on random creatures.
static void BM_FilteredSubscriptionChurn(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    EventDoubleFilterHandler* filters = bus->getDoubleFilterHandler();
    const std::size_t watches = static_cast<std::size_t>(state.range(0));
    int64_t calls = 0;
    uint64_t next = 0;
    auto draw = [&next](uint64_t bound) {
        next = next * 6364136223846793005ull + 1442695040888963407ull;
        return (next >> 33) % bound;
    };
    auto watch = [&]() {
        return filters->subscribe<uint64_t, CreatureKinds::Property>(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, 1 + draw(CHURN_CREATURES),
            HexEvent::CREATURE_PROPERTY_TYPE, CreatureKinds::GRAPHICS_ID, [&calls](HexEvent*) { ++calls; },
            subscriptionLabel());
    };
    std::vector<std::unique_ptr<EventSubscription>> handles;
    handles.reserve(watches);
    for (std::size_t i = 0; i < watches; ++i) handles.push_back(watch());
    for (auto _ : state) {
        for (int i = 0; i < CHURN_PER_ROUND; ++i) {
            std::unique_ptr<EventSubscription>& handle = handles[draw(watches)];
            handle.reset();
            handle = watch();
        }
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * CHURN_PER_ROUND);
    handles.clear();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_FilteredSubscriptionChurn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same churn as the behaviours that watch the creatures near them make it:
// state.range(0) / 10 watch maps (one per watcher), each watching about ten
// creatures; each round ends 1,000 watches at random and makes as many on
// random creatures, through owned handles (state.range(1) == 0) or watches
// held without a handle (1).
static void BM_WatchMapChurn(benchmark::State& state) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    EventDoubleFilterHandler* filters = bus->getDoubleFilterHandler();
    const std::size_t watches = static_cast<std::size_t>(state.range(0));
    const bool withoutHandles = state.range(1) != 0;
    constexpr std::size_t PER_WATCHER = 10;
    int64_t calls = 0;
    uint64_t next = 0;
    auto draw = [&next](uint64_t bound) {
        next = next * 6364136223846793005ull + 1442695040888963407ull;
        return (next >> 33) % bound;
    };
    std::vector<IdWatchMap> maps(watches / PER_WATCHER);
    std::vector<uint64_t> watched(maps.size() * PER_WATCHER);
    auto watch = [&](std::size_t position) {
        IdWatchMap& map = maps[position / PER_WATCHER];
        uint64_t creature = 1 + draw(CHURN_CREATURES);
        while (map.count(creature) != 0) creature = 1 + draw(CHURN_CREATURES);
        watched[position] = creature;
        auto function = [&calls](HexEvent*) { ++calls; };
        if (withoutHandles) {
            map.set(creature,
                    filters->watch<uint64_t, CreatureKinds::Property>(
                        HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creature,
                        HexEvent::CREATURE_PROPERTY_TYPE, CreatureKinds::GRAPHICS_ID, function, subscriptionLabel()));
        } else {
            map.set(creature,
                    filters->subscribe<uint64_t, CreatureKinds::Property>(
                        HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, creature,
                        HexEvent::CREATURE_PROPERTY_TYPE, CreatureKinds::GRAPHICS_ID, function, subscriptionLabel()));
        }
    };
    for (std::size_t position = 0; position < watched.size(); ++position) watch(position);
    for (auto _ : state) {
        for (int i = 0; i < CHURN_PER_ROUND; ++i) {
            const std::size_t position = draw(watched.size());
            maps[position / PER_WATCHER].erase(watched[position]);
            watch(position);
        }
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * CHURN_PER_ROUND);
    maps.clear();
    bus->reset();
    bus->terminate();
}
BENCHMARK(BM_WatchMapChurn)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

// The plain baseline of the churn: the same draws on a hash map from the
// watched (creature, property) to a vector of (id, callable), with push_back
// to subscribe and an erase by id that keeps the order to cancel.
static void BM_PlainSubscriptionChurn(benchmark::State& state) {
    using Function = std::function<void(HexEvent*)>;
    using Watchers = std::vector<std::pair<uint64_t, Function>>;
    const std::size_t watches = static_cast<std::size_t>(state.range(0));
    int64_t calls = 0;
    uint64_t next = 0;
    uint64_t lastId = 0;
    auto draw = [&next](uint64_t bound) {
        next = next * 6364136223846793005ull + 1442695040888963407ull;
        return (next >> 33) % bound;
    };
    std::unordered_map<uint64_t, Watchers> byValue;
    struct Handle {
        uint64_t key;
        uint64_t id;
    };
    auto watch = [&]() {
        const uint64_t key = ((1 + draw(CHURN_CREATURES)) << 8) | CreatureKinds::GRAPHICS_ID;
        byValue[key].emplace_back(++lastId, [&calls](HexEvent*) { ++calls; });
        return Handle{key, lastId};
    };
    auto cancel = [&](const Handle& handle) {
        auto found = byValue.find(handle.key);
        if (found == byValue.end()) return;
        Watchers& watchers = found->second;
        auto at = std::find_if(watchers.begin(), watchers.end(),
                               [&](const auto& watcher) { return watcher.first == handle.id; });
        if (at != watchers.end()) watchers.erase(at);
        if (watchers.empty()) byValue.erase(found);
    };
    std::vector<Handle> handles;
    handles.reserve(watches);
    for (std::size_t i = 0; i < watches; ++i) handles.push_back(watch());
    for (auto _ : state) {
        for (int i = 0; i < CHURN_PER_ROUND; ++i) {
            Handle& handle = handles[draw(watches)];
            cancel(handle);
            handle = watch();
        }
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * CHURN_PER_ROUND);
}
BENCHMARK(BM_PlainSubscriptionChurn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
