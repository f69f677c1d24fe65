// The game-loop benchmark's world on a headless flat server: the shipped
// monsters' brains find the grazers and hunt them, the grazers strike back or
// flee and the mothers defend their herd; over 10,000 ticks attacks land,
// creatures die and nothing prints an error.
#include "benchmarks/GameLoopBenchmark.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include "ShippedFlatServer.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

TEST(GameLoopBenchmarkTest, ShippedGrazersAndMonstersFightForTenThousandTicksWithoutErrors) {
    testing::internal::CaptureStdout();
    ShippedFlatServer server(7, 80, "shipped_fights");
    HexWorld* world = server.world();
    const std::size_t placed = populateGameLoopWorld(world, 4);

    // Every creature's type name, read while it is alive.
    std::map<uint64_t, std::string> typeOf;
    for (const auto& [id, creature] : world->getAllCreatures()) {
        typeOf[id] = HexCreatureLibrary::getInstance()->getCreatureName(
            static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, EFFECTIVE)));
    }
    std::map<std::string, int> attacksBy;
    std::map<std::string, int> hitsOn;
    std::map<std::string, int> deathsOf;
    std::vector<std::unique_ptr<EventSubscription>> counters;
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::ATTACK_START_EVENT,
        [&](HexEvent* event) { ++attacksBy[typeOf[event->getValue<uint64_t>(HexEvent::CREATURE_ID)]]; },
        subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::DAMAGE_EVENT,
        [&](HexEvent* event) { ++hitsOn[typeOf[event->getValue<uint64_t>(HexEvent::TARGET_ID)]]; },
        subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [&](HexEvent* event) { ++deathsOf[typeOf[event->getValue<uint64_t>(HexEvent::CREATURE_ID)]]; },
        subscriptionLabel()));

    for (int tick = 0; tick < 10000; ++tick) {
        server.tick();
    }
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(placed, 16u);
    // The monsters chose their prey themselves: nobody was given a target.
    EXPECT_GT(attacksBy["goblin"], 0);
    EXPECT_GT(attacksBy["skeleton"], 0);
    // The grazers fought back, the mothers for their herd.
    EXPECT_GT(attacksBy["alpaca"] + attacksBy["mama_llama"], 0);
    EXPECT_GT(hitsOn["alpaca"] + hitsOn["mama_llama"], 0);
    int deaths = 0;
    for (const auto& [type, count] : deathsOf) deaths += count;
    EXPECT_GT(deaths, 0);
    EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 4000);
    if (HasFailure()) {
        for (const auto& [type, count] : attacksBy) std::cerr << type << " attacks " << count << "\n";
        for (const auto& [type, count] : hitsOn) std::cerr << type << " hit " << count << "\n";
        for (const auto& [type, count] : deathsOf) std::cerr << type << " died " << count << "\n";
    }

    counters.clear();
    server.stop();
    EventHandler::getInstance()->reset();
}

TEST(GameLoopBenchmarkTest, TickStatisticsGiveMeanMedianWorstAndTheTicksOverBudget) {
    const TickStatistics none = summarizeTicks({});
    EXPECT_EQ(none.mean, 0.0);
    EXPECT_EQ(none.worst, 0.0);
    EXPECT_EQ(none.overBudget, 0u);

    const TickStatistics odd = summarizeTicks({1.0, 20.0, 3.0});
    EXPECT_DOUBLE_EQ(odd.mean, 8.0);
    EXPECT_DOUBLE_EQ(odd.median, 3.0);
    EXPECT_DOUBLE_EQ(odd.worst, 20.0);
    EXPECT_EQ(odd.overBudget, 1u);

    // Exactly the budget is within it; the upper middle of an even count.
    const TickStatistics even = summarizeTicks({10.0, 2.0, 10.5, 4.0});
    EXPECT_DOUBLE_EQ(even.median, 10.0);
    EXPECT_EQ(even.overBudget, 1u);
}

} // namespace
