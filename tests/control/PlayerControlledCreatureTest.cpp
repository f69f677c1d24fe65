// A creature that a player controls is the player's alone, in a founded city
// with work to do: a new player's creature (a citizen of the city) and a
// citizen that a player takes over by a control request are neither moved
// nor given tasks while the player holds them; a citizen given back goes on
// with its life.
#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "ShippedFlatServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string PROFILE(100, 'p');
constexpr uint64_t CONNECTION = 3;

class PlayerControlledCreatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        server = std::make_unique<ShippedFlatServer>(21, 80, "player_controlled");
        world = server->world();
        // A workshop founded by its charter, with logs lying about for its
        // citizens to stock.
        const HexCoord centre = world->getTopWalkableCoord(HexCoord2d(40, 40));
        for (const HexCoord& cell : HexCoord::generateAreaCoords(3, centre)) {
            world->getTerrain()->setTile(cell, HexTileLibrary::getInstance()->getTileId("stone_floor"));
        }
        put("workbench", centre + HexCoord(2, 0, 0));
        put("workbench", centre + HexCoord(-2, 0, 0));
        put("city_charter", centre + HexCoord(1, 1, 0));
        for (int i = 0; i < 12; ++i) {
            put("wood_log", world->getTopWalkableCoord(HexCoord2d(33 + i, 47)));
        }
        ticks(3);
        watches.push_back(EventHandler::subscribeToEvent(
            HexEvent::TASK_ASSIGNED_EVENT,
            [this](HexEvent* event) { ++tasksAssigned[event->getValue<uint64_t>(HexEvent::CREATURE_ID)]; },
            subscriptionLabel()));
        watches.push_back(EventHandler::subscribeToEvent(
            HexEvent::CREATURE_CONTROL_EVENT,
            [this](HexEvent* event) {
                if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) == CONNECTION) {
                    controlled = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
                }
            },
            subscriptionLabel()));
    }
    void TearDown() override {
        watches.clear();
        server->stop();
        testing::internal::GetCapturedStdout();
    }

    void put(const std::string& name, const HexCoord& pos) {
        HexItemLibrary* items = HexItemLibrary::getInstance();
        std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(name), false);
        const uint64_t id = item->getId();
        world->addItem(std::move(item));
        world->getItemMovementHandler()->addItemToPos(id, pos);
    }
    // Ticks paced as a server's: the city crawler's thread works between them.
    void ticks(uint32_t count) {
        for (uint32_t t = 0; t < count; ++t) {
            server->tick();
            if (t % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The player's control request: creature 0 asks for a new creature.
    uint64_t control(uint64_t creatureId) {
        EventHandler::addEvent(HexEvent::makeCreatureControlRequestEvent(
            CONNECTION, PROFILE, creatureId, HexCreatureLibrary::getInstance()->getCreatureId("human"), "Ada"));
        ticks(1);
        return controlled;
    }
    HexCoord pos(uint64_t creatureId) const { return world->getCreature(creatureId)->getPos(); }

    std::unique_ptr<ShippedFlatServer> server;
    HexWorld* world = nullptr;
    std::vector<std::unique_ptr<EventSubscription>> watches;
    std::map<uint64_t, int> tasksAssigned; // creature id -> TASK_ASSIGNED_EVENTs naming it
    uint64_t controlled = 0;               // the creature the player's connection was last told
};

TEST_F(PlayerControlledCreatureTest, APlayersCitizensAreNeitherMovedNorGivenTasksWhileItHoldsThem) {
    ASSERT_EQ(world->getCityManager()->getAllCities().size(), 1u);
    HexCity* city = world->getCityManager()->getAllCities().begin()->second.get();
    ASSERT_FALSE(city->getAllInhabitants().empty());
    const uint64_t citizen = *city->getAllInhabitants().begin();

    // A new player joins: its creature becomes a citizen of the city.
    const uint64_t own = control(0);
    ASSERT_NE(own, 0u);
    ASSERT_NE(own, citizen);
    EXPECT_TRUE(city->getAllInhabitants().contains(own));
    EXPECT_TRUE(RemoteCreatureHandler::isControlledByPlayer(world, own));

    // The player takes the citizen over; a step already under way ends first.
    ASSERT_EQ(control(citizen), citizen);
    EXPECT_TRUE(RemoteCreatureHandler::isControlledByPlayer(world, citizen));
    ticks(50);
    const HexCoord ownStart = pos(own);
    const HexCoord citizenStart = pos(citizen);
    tasksAssigned.clear();
    ticks(4000);
    EXPECT_EQ(pos(citizen), citizenStart);
    EXPECT_EQ(pos(own), ownStart);
    EXPECT_EQ(tasksAssigned[citizen], 0);
    EXPECT_EQ(tasksAssigned[own], 0);
    // The city went on working with its other citizens meanwhile.
    int others = 0;
    for (const auto& [creatureId, count] : tasksAssigned) {
        if (creatureId != 0 && creatureId != citizen && creatureId != own) others += count;
    }
    EXPECT_GT(others, 0);

    // Given back, the citizen walks and works again; its player's own creature stays put.
    ASSERT_EQ(control(own), own);
    EXPECT_FALSE(RemoteCreatureHandler::isControlledByPlayer(world, citizen));
    for (int wait = 0; wait < 100 && pos(citizen) == citizenStart; ++wait) {
        ticks(100);
    }
    EXPECT_NE(pos(citizen), citizenStart);
    EXPECT_EQ(pos(own), ownStart);
    EXPECT_EQ(tasksAssigned[own], 0);
}

// A brain stopped by hand while its creature is held (the operator's
// stop_brain) stays stopped when control moves on: only the stop that
// control itself made is undone.
TEST_F(PlayerControlledCreatureTest, ABrainStoppedByHandWhileHeldStaysStoppedWhenControlMovesOn) {
    HexCity* city = world->getCityManager()->getAllCities().begin()->second.get();
    ASSERT_FALSE(city->getAllInhabitants().empty());
    const uint64_t citizen = *city->getAllInhabitants().begin();
    const uint64_t own = control(0);
    ASSERT_NE(own, 0u);
    ASSERT_EQ(control(citizen), citizen);
    EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(citizen));
    ticks(50);
    const HexCoord citizenStart = pos(citizen);
    tasksAssigned.clear();
    ASSERT_EQ(control(own), own);
    ticks(4000);
    EXPECT_EQ(pos(citizen), citizenStart);
}

} // namespace
