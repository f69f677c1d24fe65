// A founded human city works on a headless flat server with the shipped
// data: its task pool is filled from the shipped task set, citizens take the
// tasks their jobs allow and complete them, loose logs and leather are
// brought into the stock, and nothing prints an error. Prints the mean and worst tick.
#include "HexWorld.h"
#include "behavior/HexBrainLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "tasks/HexCityTaskDirector.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/TaskExecutor.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "ShippedFlatServer.h"
#include "events/SubscriptionLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t TICKS = 20000;

TEST(CityTasksEndToEndTest, AFoundedHumanCityWorksAndStocksForTwentyThousandTicks) {
    testing::internal::CaptureStdout();
    ShippedFlatServer server(21, 80, "city_tasks_e2e");
    HexWorld* world = server.world();
    HexItemLibrary* items = HexItemLibrary::getInstance();
    const auto put = [&](const std::string& name, const HexCoord& pos) {
        std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(name), false);
        const uint64_t id = item->getId();
        world->addItem(std::move(item));
        world->getItemMovementHandler()->addItemToPos(id, pos);
    };

    // A workshop: a patch of stone floor with two workbenches (a citizen
    // each); the charter founds the city on it.
    const HexCoord centre = world->getTopWalkableCoord(HexCoord2d(40, 40));
    for (const HexCoord& cell : HexCoord::generateAreaCoords(3, centre)) {
        world->getTerrain()->setTile(cell, HexTileLibrary::getInstance()->getTileId("stone_floor"));
    }
    put("workbench", centre + HexCoord(2, 0, 0));
    put("workbench", centre + HexCoord(-2, 0, 0));
    put("city_charter", centre + HexCoord(1, 1, 0));
    // Logs and leather lying about the city.
    for (int i = 0; i < 12; ++i) {
        put("wood_log", world->getTopWalkableCoord(HexCoord2d(33 + i, 47)));
    }
    for (int i = 0; i < 3; ++i) {
        put("leather", world->getTopWalkableCoord(HexCoord2d(47, 34 + i)));
    }

    int created = 0;
    std::set<uint64_t> taken;
    int completed = 0;
    std::vector<std::unique_ptr<EventSubscription>> counters;
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_CREATED_EVENT, [&](HexEvent*) { ++created; }, subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_ASSIGNED_EVENT,
        [&](HexEvent* event) {
            if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) != 0) {
                taken.insert(event->getValue<uint64_t>(HexEvent::TASK_ID));
            }
        },
        subscriptionLabel()));
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_FINISHED_EVENT,
        [&](HexEvent* event) {
            if (event->getValue<uint32_t>(HexEvent::TASK_RESULT) == TaskExecutor::TASK_COMPLETED) ++completed;
        },
        subscriptionLabel()));

    // The most logs and leather the stock held at once: the bench may work
    // what was stocked before the run ends.
    const uint64_t logType = items->getItemId("wood_log");
    const uint64_t leatherType = items->getItemId("leather");
    std::map<uint64_t, int32_t> peakStock;
    counters.push_back(EventHandler::subscribeToEvent(
        HexEvent::CITY_STOCK_UPDATE_EVENT,
        [&](HexEvent* event) {
            const uint64_t type = event->getValue<uint64_t>(HexEvent::ITEM_TYPE_ID);
            if (type == logType || type == leatherType) {
                peakStock[type] = std::max(peakStock[type], event->getValue<int32_t>(HexEvent::COUNT));
            }
        },
        subscriptionLabel()));

    // The founding tick; the citizens come with the villagers' brain.
    for (int i = 0; i < 3; ++i) server.tick();
    ASSERT_EQ(world->getCityManager()->getAllCities().size(), 1u);
    HexCity* city = world->getCityManager()->getAllCities().begin()->second.get();
    ASSERT_FALSE(city->getAllInhabitants().empty());
    const uint64_t villager = HexBrainLibrary::getInstance()->getBrainId("villager");
    for (uint64_t citizen : city->getAllInhabitants()) {
        EXPECT_EQ(static_cast<uint64_t>(
                      world->getCreature(citizen)->getProperty(HexCreature::BRAIN, HexCreature::BASE_PROPERTIES)),
                  villager);
    }
    HexCityTaskManager* pool = world->getCityTaskDirector()->getCityTaskManager(city->getId());
    EXPECT_EQ(pool->getCityId(), city->getId());
    EXPECT_FALSE(pool->getTaskCreators().empty());

    double total = 0;
    double worst = 0;
    for (uint32_t t = 0; t < TICKS; ++t) {
        const auto start = std::chrono::steady_clock::now();
        server.tick();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += ms;
        worst = std::max(worst, ms);
        // A server's ticks are 10 ms apart, and the city crawler's thread
        // works in that time; ticks run back to back on a loaded machine
        // would leave it behind. Half a millisecond a tick, paced in steps.
        if (t % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const int32_t logs = city->getStockManager()->getCurrentStock(items->getItemId("wood_log"));
    const int32_t leather = city->getStockManager()->getCurrentStock(items->getItemId("leather"));
    server.stop();
    const std::string out = testing::internal::GetCapturedStdout();

    std::cout << "city tasks: " << created << " created, " << taken.size() << " taken, " << completed
              << " completed; stock: " << logs << " logs, " << leather << " leather; tick mean " << total / TICKS
              << " ms, worst " << worst << " ms; at most " << peakStock[logType] << " logs and "
              << peakStock[leatherType] << " leather in stock at once\n";
    EXPECT_GT(created, 0);
    EXPECT_GT(taken.size(), 0u);
    EXPECT_GT(completed, 0);
    EXPECT_GT(peakStock[logType] + peakStock[leatherType], 0) << "loose logs and leather are brought into the stock";
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

} // namespace
