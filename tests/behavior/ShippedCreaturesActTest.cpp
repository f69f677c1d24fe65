// The shipped brains make creatures act on a headless flat server: the
// game-loop benchmark's grazers and monsters, villagers running the shipped
// villager brain, and food and weapons lying about. Over 10,000 ticks the
// creatures use their abilities in their fights and pick items up, and
// nothing prints an error.
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "behavior/HexBrainLibrary.h"
#include "benchmarks/GameLoopBenchmark.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"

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

TEST(ShippedCreaturesActTest, CreaturesUseAbilitiesInFightsAndPickUpItemsForTenThousandTicks) {
    // Capturing starts before the server is built, so errors printed while it sets up count as
    // well.
    testing::internal::CaptureStdout();
    ShippedFlatServer server(11, 80, "shipped_acts");
    HexWorld* world = server.world();
    populateGameLoopWorld(world, 4);

    // Villagers a little apart from the herds, as a city would bring them.
    const HexCoord centre = world->getGlobalCenter();
    const uint64_t human = HexCreatureLibrary::getInstance()->getCreatureId("human");
    const uint64_t villager = HexBrainLibrary::getInstance()->getBrainId("villager");
    ASSERT_NE(villager, 0u);
    for (int i = 0; i < 4; ++i) {
        const uint64_t id =
            world->createCreature(human, world->getTopWalkableCoord(HexCoord2d(centre.q - 12 + 3 * i, centre.r + 10)));
        // The creature is made from its human definition first and then given the villager brain
        // in place of its own.
        world->changeCreatureBrain(id, villager);
    }
    // Food and weapons lying about between them.
    HexItemLibrary* items = HexItemLibrary::getInstance();
    // Counts on across all names, 21 items in all, ten to a row. Item 13 lies at column -30 + 3 *
    // 6 = -12 and row -18 + 14 = -4 from the centre.
    int n = 0;
    for (const char* name : {"apple", "raw_meat", "copper_sword", "apple", "raw_meat", "copper_sword", "bread"}) {
        for (int k = 0; k < 3; ++k, ++n) {
            std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(name), false);
            // The id is read before the item is moved into the world, as the pointer is empty
            // afterwards.
            const uint64_t itemId = item->getId();
            world->addItem(std::move(item));
            world->getItemMovementHandler()->addItemToPos(
                itemId,
                world->getTopWalkableCoord(HexCoord2d(centre.q - 30 + (n % 10) * 6, centre.r - 18 + (n / 10) * 14)));
        }
    }

    // Type names are noted before the first tick, so the counters need not look up a creature that
    // may have died by then. One that appears later would count under an empty name.
    std::map<uint64_t, std::string> typeOf;
    for (const auto& [id, creature] : world->getAllCreatures()) {
        typeOf[id] = HexCreatureLibrary::getInstance()->getCreatureName(
            static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, EFFECTIVE)));
    }
    std::map<std::string, int> abilityUsesBy;
    std::map<std::string, int> pickUpsBy;
    // The subscriptions last as long as these objects, so they are kept for the whole run.
    std::vector<std::unique_ptr<EventSubscription>> counters;
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::ABILITY_USE_EVENT,
        [&](HexEvent* event) { ++abilityUsesBy[typeOf[event->getValue<uint64_t>(HexEvent::CREATURE_ID)]]; },
        subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::INVENTORY_UPDATE_EVENT,
        [&](HexEvent* event) {
            // Updates with item id 0 are left out, so only those that name an item count as taken.
            if (event->getValue<uint64_t>(HexEvent::ITEM_ID) != 0) {
                ++pickUpsBy[typeOf[event->getValue<uint64_t>(HexEvent::CREATURE_ID)]];
            }
        },
        subscriptionLabel()));

    for (int tick = 0; tick < 10000; ++tick) {
        server.tick();
    }
    // Ends the capture before the checks, which search the whole text of the run.
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_GT(abilityUsesBy["goblin"], 0) << "goblins use their attacks";
    EXPECT_GT(abilityUsesBy["skeleton"], 0) << "skeletons their curses";
    // Summed over all types, since the test does not ask which kind of creature did the picking
    // up.
    int pickUps = 0;
    for (const auto& [type, count] : pickUpsBy) pickUps += count;
    EXPECT_GT(pickUps, 0);
    EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 4000);
    EXPECT_EQ(out.find("not found on creature"), std::string::npos) << "every ability a shipped brain names is held";
    // The tallies go to the error stream for a reader of the run. The lookups above have added
    // goblin and skeleton to the map, so both are listed even with a count of 0.
    for (const auto& [type, count] : abilityUsesBy) std::cerr << type << " used abilities " << count << " times\n";
    for (const auto& [type, count] : pickUpsBy) std::cerr << type << " took items " << count << " times\n";

    // The counters end before the server stops and the bus is reset, so no event of the shutdown
    // is counted.
    counters.clear();
    server.stop();
    EventHandler::getInstance()->reset();
}

} // namespace
