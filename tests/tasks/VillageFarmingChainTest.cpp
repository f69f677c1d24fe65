// A small village feeds itself with the shipped data: a tavern with cauldrons
// (its citizens cook at them), a pouch of seed lying on its floor and grass
// all around. Two of its citizens are made farmers and one a hauler (a cook
// carries nothing into the stock). The seed is brought into
// the stock, the farm plot creator declares fields on the grass, the farmers
// sow them, the wheat grows, is harvested and brought into the stock, and the
// cook bakes bread and boils porridge from it at a cauldron: each link of the
// chain happens, and in that order.
#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
#include "tasks/TaskExecutor.h"
#include "tasks/task_types/HexCraftTask.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "ShippedFlatServer.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sowing, 18,000 ticks of growth (and their spread), a harvest pass every
// 2,000 ticks and the stocking and baking after it.
constexpr uint32_t MAX_TICKS = 45000;

TEST(VillageFarmingChainTest, SeedIsSownGrownHarvestedStockedAndBakedIntoBread) {
    testing::internal::CaptureStdout();
    ShippedFlatServer server(23, 64, "village_farming_chain");
    HexWorld* world = server.world();
    HexItemLibrary* items = HexItemLibrary::getInstance();
    const auto put = [&](const std::string& name, const HexCoord& pos, int32_t stack = 1) {
        std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(name), false);
        const uint64_t id = item->getId();
        item->setProperty(HexItem::CURRENT_STACK_SIZE, stack);
        world->addItem(std::move(item));
        world->getItemMovementHandler()->addItemToPos(id, pos);
    };

    // The tavern: a patch of stone floor with four cauldrons, a citizen
    // each, and the charter that founds the city on it.
    const HexCoord centre = world->getTopWalkableCoord(HexCoord2d(32, 32));
    for (const HexCoord& cell : HexCoord::generateAreaCoords(3, centre)) {
        world->getTerrain()->setTile(cell, HexTileLibrary::getInstance()->getTileId("stone_floor"));
    }
    put("cauldron", centre + HexCoord(2, 0, 0));
    put("cauldron", centre + HexCoord(-2, 0, 0));
    put("cauldron", centre + HexCoord(0, 2, 0));
    put("cauldron", centre + HexCoord(0, -2, 0));
    put("city_charter", centre + HexCoord(1, 1, 0));
    // The seed, loose outside the tavern: it is stocked before it is sown.
    put("wheat_seed", world->getTopWalkableCoord(HexCoord2d(36, 29)), 5);

    const uint64_t wheatSeed = items->getItemId("wheat_seed");
    const uint64_t wheat = items->getItemId("wheat");
    const uint64_t bread = items->getItemId("bread");
    const uint64_t porridge = items->getItemId("porridge");
    const uint64_t sprout = HexTileLibrary::getInstance()->getTileId("wheat_sprout");
    const uint64_t ripe = HexTileLibrary::getInstance()->getTileId("wheat_ripe");

    // The first tick at which each link was seen.
    std::map<std::string, uint32_t> first;
    const auto seen = [&](const std::string& link) { first.try_emplace(link, TickHandler::getInstance()->getTick()); };
    std::vector<std::unique_ptr<EventSubscription>> watches;
    watches.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_FINISHED_EVENT,
        [&](HexEvent* event) {
            if (event->getValue<uint32_t>(HexEvent::TASK_RESULT) != TaskExecutor::TASK_COMPLETED) return;
            const HexTaskManager* tasks = world->getTaskManager();
            const uint64_t taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
            if (!tasks->hasTask(taskId)) return;
            const HexTask* task = tasks->getTask(taskId);
            switch (task->getTaskType()) {
            case HexTask::USE_ITEM_ON_TERRAIN: seen("sow"); break;
            case HexTask::USE_TILE: seen("harvest"); break;
            case HexTask::CRAFT_ITEM:
                if (static_cast<const HexCraftTask*>(task)->stationItemId != 0) seen("craft at a station");
                break;
            default: break;
            }
        },
        subscriptionLabel()));

    for (int i = 0; i < 3; ++i) server.tick();
    ASSERT_EQ(world->getCityManager()->getAllCities().size(), 1u);
    HexCity* city = world->getCityManager()->getAllCities().begin()->second.get();
    const std::set<uint64_t> citizens = city->getAllInhabitants();
    ASSERT_EQ(citizens.size(), 4u);
    const uint64_t farmer = HexJobLibrary::getInstance()->getJobId("farmer");
    auto citizen = citizens.begin();
    world->getJobManager()->setCreatureJob(*citizen++, farmer);
    world->getJobManager()->setCreatureJob(*citizen++, farmer);
    world->getJobManager()->setCreatureJob(*citizen++, HexJobLibrary::getInstance()->getJobId("hauler"));

    HexCityStockManager* stock = city->getStockManager();
    const auto done = [&] { return first.contains("bread in stock") && first.contains("porridge in stock"); };
    for (uint32_t t = 0; t < MAX_TICKS && !done(); ++t) {
        server.tick();
        // Every tick: wheat may leave the stock for the cauldron soon after it came.
        if (stock->getCurrentStock(wheatSeed) > 0) seen("seed in stock");
        if (stock->getCurrentStock(wheat) > 0) seen("wheat in stock");
        if (stock->getCurrentStock(bread) > 0) seen("bread in stock");
        if (stock->getCurrentStock(porridge) > 0) seen("porridge in stock");
        if (t % 100 != 99) continue;
        // A server's ticks are 10 ms apart and the city crawler's thread
        // works in that time; back to back ticks would leave it behind.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const HexCoord& cell : HexCoord::generateAreaCoords(20, centre + HexCoord(0, 0, 1))) {
            const uint64_t tile = world->getTerrain()->getTile(cell).getTypeId();
            if (tile == sprout) seen("sprout");
            if (tile == ripe) seen("ripe");
        }
    }
    server.stop();
    const std::string out = testing::internal::GetCapturedStdout();

    // The stocking of the seed, the sowing task's end and the sprout fall
    // within a tick or two of each other (a stock is recounted on the tick
    // after its change): each happens, and all before the wheat is ripe.
    for (const char* link : {"seed in stock", "sow", "sprout"}) {
        ASSERT_TRUE(first.contains(link)) << "the chain stops before: " << link;
        ASSERT_TRUE(first.contains("ripe")) << "the chain stops before: ripe";
        EXPECT_LT(first[link], first["ripe"]) << link << " before ripe";
    }
    const std::vector<std::string> chain = {"ripe", "harvest", "wheat in stock", "craft at a station",
                                            "bread in stock"};
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ASSERT_TRUE(first.contains(chain[i])) << "the chain stops before: " << chain[i];
        if (i > 0) {
            EXPECT_LE(first[chain[i - 1]], first[chain[i]]) << chain[i - 1] << " before " << chain[i];
        }
    }
    // The same harvest feeds the second recipe of the cauldron.
    ASSERT_TRUE(first.contains("porridge in stock")) << "no porridge was boiled from the harvest";
    EXPECT_LE(first["wheat in stock"], first["porridge in stock"]);
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

} // namespace
