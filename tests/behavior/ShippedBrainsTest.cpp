// The shipped creatures on a headless flat server: every one runs the brain
// its definition names and moves by it for 10,000 ticks, and nothing prints
// an error on the way.
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/HexCreatureBrain.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "pathfinding/HexSuperPathFinder.h"

#include "ShippedFlatServer.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Whether the creature bears the mark of a terror it is fleeing in.
bool isTerrified(const HexWorld* world, const HexCreature* creature) {
    for (const auto& [sourceId, effect] : creature->getEffects()) {
        if (world->getStatusEffectDescriptionManager()->getDescription(sourceId) == "You are terrified") {
            return true;
        }
    }
    return false;
}

TEST(ShippedBrainsTest, ShippedCreaturesMoveByTheirBrainsForTenThousandTicksWithoutErrors) {
    testing::internal::CaptureStdout();
    ShippedFlatServer server(5, 40, "shipped_brains");
    HexWorld* world = server.world();

    // Two of each shipped creature with a brain, around the middle of the world.
    const std::vector<std::string> types = {"alpaca", "mama_llama", "goblin", "skeleton"};
    std::vector<uint64_t> creatures;
    const HexCoord centre = world->getGlobalCenter();
    int offset = -8;
    for (const std::string& type : types) {
        for (int i = 0; i < 2; ++i, offset += 2) {
            const HexCoord2d column(centre.q + offset, centre.r + (i == 0 ? -3 : 3));
            creatures.push_back(world->createCreature(HexCreatureLibrary::getInstance()->getCreatureId(type),
                                                      world->getTopWalkableCoord(column)));
        }
    }
    std::map<uint64_t, int> steps;
    auto counter = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_START_MOVE_EVENT,
        [&steps](HexEvent* event) { ++steps[event->getValue<uint64_t>(HexEvent::CREATURE_ID)]; }, subscriptionLabel());
    std::set<uint64_t> dead;
    auto deaths = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [&dead](HexEvent* event) { dead.insert(event->getValue<uint64_t>(HexEvent::CREATURE_ID)); },
        subscriptionLabel());
    // The monsters hunt the first alpaca: the goblins close in and circle it,
    // the skeletons keep their distance.
    for (std::size_t i = 4; i < creatures.size(); ++i) {
        world->setCreatureTarget(creatures[i], creatures[0]);
    }
    for (int tick = 0; tick < 10000; ++tick) {
        server.tick();
    }
    const std::string out = testing::internal::GetCapturedStdout();

    for (std::size_t i = 0; i < creatures.size(); ++i) {
        const HexCreature* creature = world->getCreature(creatures[i]);
        const std::string type = types[i / 2];
        EXPECT_GE(steps[creatures[i]], 5) << type << " moved by its brain";
        if (dead.count(creatures[i]) != 0) {
            continue; // the hunted may not survive the hunt, nor the hunters their prey's defence
        }
        EXPECT_NE(creature->getProperty(HexCreature::BRAIN, HexCreature::EFFECTIVE_PROPERTIES), 0) << type;
        // A skeleton's terror stops its victim's own brain while the victim flees.
        if (!isTerrified(world, creature)) {
            EXPECT_FALSE(world->getBrain(creatures[i])->isStopped()) << type;
        }
    }
    // The path cost profile of the brain reaches the path searches, seen on
    // a survivor (the grazers may all have been hunted down).
    const uint64_t grazer = HexPathCostProfileLibrary::getInstance()->getPathCostProfileId("grazer");
    EXPECT_NE(grazer, 0u);
    uint64_t survivor = 0;
    for (uint64_t id : creatures) {
        if (dead.count(id) == 0) {
            survivor = id;
            break;
        }
    }
    ASSERT_NE(survivor, 0u);
    const uint64_t profile = HexBrainLibrary::getInstance()->getPathCostProfileId(static_cast<uint64_t>(
        world->getCreature(survivor)->getProperty(HexCreature::BRAIN, HexCreature::EFFECTIVE_PROPERTIES)));
    EXPECT_NE(profile, 0u);
    EXPECT_EQ(HexSuperPathFinder::createPathConfig(world, survivor).path_cost_profile_id, profile);

    EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 4000);
    if (getenv("SHIPPED_DEBUG")) {
        std::cerr << out;
        for (uint64_t id : creatures) {
            const HexCreature* c = world->getCreature(id);
            std::cerr << id << " valid " << c->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES)
                      << " alive " << c->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) << " hp "
                      << c->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES) << " brain "
                      << c->getProperty(HexCreature::BRAIN, HexCreature::EFFECTIVE_PROPERTIES) << " pos "
                      << c->getPos().toStr() << " steps " << steps[id] << "\n";
        }
    }
    counter.reset();
    deaths.reset();
    server.stop();
    EventHandler::getInstance()->reset();
}

} // namespace
