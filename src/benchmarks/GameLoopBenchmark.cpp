/*
 * Times the ticks of a generated world one by one and reports their spread together with the
 * fights that took place. runGameLoopBenchmark sets up the world, subscribes counters to the fight
 * events, runs the ticks and passes the measured times to summarizeTicks. populateGameLoopWorld is
 * a separate helper that fills a world with creatures; the benchmark run here does not call it.
 */
#include "benchmarks/GameLoopBenchmark.h"

#include "DurationLog.h"
#include "HexTerrainType.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// The shipped creatures whose brains make them move: the grazers first.
const std::vector<std::string> ANIMALS = {"alpaca", "mama_llama"};
const std::vector<std::string> MONSTERS = {"goblin", "skeleton"};

} // namespace

std::size_t populateGameLoopWorld(HexWorld* world, int count) {
    const HexCoord centre = world->getGlobalCenter();
    // Shared by all the types, so each type goes on in the grid where the one before it stopped.
    std::size_t placed = 0;
    // Twenty to a row, three columns apart: the monsters' rows follow the
    // grazers', well within the 12 and 15 columns their brains look around.
    const auto place = [&](const std::string& type) {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(type);
        // A type the library does not know is skipped and takes up no slots.
        if (typeId == 0) return;
        for (int i = 0; i < count; ++i, ++placed) {
            const int slot = static_cast<int>(placed);
            // Slot 25, for example, is the sixth place of the second row: 5 * 3 - 30 = -15 and 1 *
            // 3 - 15 = -12 from the centre.
            const HexCoord2d column(centre.q + (slot % 20) * 3 - 30, centre.r + (slot / 20) * 3 - 15);
            world->createCreature(typeId, world->getTopWalkableCoord(column));
        }
    };
    for (const std::string& type : ANIMALS) place(type);
    for (const std::string& type : MONSTERS) place(type);
    return placed;
}

void runGameLoopBenchmark(int argc, char** argv, uint32_t seed, uint32_t ticks, const std::string& worldName) {
    HexWorldManager manager;
    manager.initialize(argc, argv);
    manager.initializeWorld(seed, 250, GENERATED_TERRAIN, true, false, worldName, "", 0, 0, "player");
    HexWorld* world = manager.getWorld();
    std::cout << "GameLoop benchmark on a generated world of size 250, " << ticks << " ticks, "
              << world->getAllCreatures().size() << " creatures, " << world->getAllItems().size() << " items\n"
              << std::flush;
    // The fights, counted for the closing line.
    std::size_t attacks = 0;
    std::size_t hits = 0;
    std::size_t deaths = 0;
    // Subscribed after the world is set up, so events raised during the set-up are not counted.
    // The handlers hold references to the three counts above, which must outlive them.
    std::vector<std::unique_ptr<EventSubscription>> counters;
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::ATTACK_START_EVENT, [&attacks](HexEvent*) { ++attacks; }, subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::DAMAGE_EVENT, [&hits](HexEvent*) { ++hits; }, subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [&deaths](HexEvent*) { ++deaths; }, subscriptionLabel()));
    std::vector<double> tickMilliseconds;
    // Reserved ahead, so that no reallocation falls into the timed loop.
    tickMilliseconds.reserve(ticks);
    DurationLog durations;
    for (uint32_t i = 0; i < ticks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        manager.tick();
        tickMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    durations.addTimePoint();
    durations.print("GameLoop benchmark time: ");
    const TickStatistics statistics = summarizeTicks(tickMilliseconds);
    // Without ticks the statistics are all zero and would say nothing, so they are left out.
    if (ticks != 0) {
        std::cout << "GameLoop benchmark mean tick: " << statistics.mean << " ms\n"
                  << "GameLoop benchmark median tick: " << statistics.median << " ms\n"
                  << "GameLoop benchmark worst tick: " << statistics.worst << " ms\n"
                  << "GameLoop benchmark ticks over 10 ms: " << statistics.overBudget << "\n";
    }
    std::cout << "GameLoop benchmark fights: " << attacks << " attacks started, " << hits << " hits, " << deaths
              << " deaths\n"
              << "GameLoop benchmark at the end: " << world->getAllCreatures().size() << " creatures, "
              << world->getAllItems().size() << " items\n"
              << std::flush;
    // The subscriptions are dropped before the world is torn down, so the handlers do not see what
    // happens during termination.
    counters.clear();
    manager.terminate();
}

// Takes its own copy, because nth_element reorders the values. For 4, 12, 6 and 8 ms the mean is
// 7.5, the worst 12, one tick is over budget, and the median is 8, at index 2 of the sorted order.
TickStatistics summarizeTicks(std::vector<double> milliseconds) {
    TickStatistics statistics;
    if (milliseconds.empty()) {
        return statistics;
    }
    double total = 0.0;
    for (const double tick : milliseconds) {
        total += tick;
        statistics.worst = std::max(statistics.worst, tick);
        // A tick of exactly 10 ms is still within the budget.
        if (tick > 10.0) {
            ++statistics.overBudget;
        }
    }
    statistics.mean = total / static_cast<double>(milliseconds.size());
    const std::size_t middle = milliseconds.size() / 2;
    std::nth_element(milliseconds.begin(), milliseconds.begin() + static_cast<std::ptrdiff_t>(middle),
                     milliseconds.end());
    statistics.median = milliseconds[middle];
    return statistics;
}
