/*
 * Runs the four kinds of city task creator side by side to check what they have in common. A
 * helper builds one of each for a given city, with one pool shared between them. The tests then
 * prompt them by a crawl, by ticks, by a stock update and by direct calls, first for a city id
 * nobody has and then for the real city.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "tasks/city_tasks/CraftItems.h"
#include "tasks/city_tasks/ExtractFromItems.h"
#include "tasks/city_tasks/StockListCrawler.h"
#include "tasks/city_tasks/UseTiles.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using item_world::itemType;

using CityTaskCreatorsTest = CreatorWorldTest;

// One creator of each kind for the city, made as the city task loader makes them.
std::vector<std::unique_ptr<TaskCreator>> everyCreator(HexWorld* world, uint64_t cityId, HexCityTaskManager* pool) {
    std::vector<std::unique_ptr<TaskCreator>> creators;
    creators.push_back(std::make_unique<CraftItems>(itemType("bread"), 0, true, HAULING, 10, world, cityId, pool));
    creators.push_back(std::make_unique<ExtractFromItems>(
        HexItemListLibrary::getInstance()->addItemList({itemType("apple")}), 0, false, HAULING, world, cityId, pool));
    creators.push_back(std::make_unique<StockListCrawler>(
        HexItemListLibrary::getInstance()->addItemList({itemType("apple")}), false, HAULING, world, cityId, pool));
    creators.push_back(std::make_unique<UseTiles>(HexTileListLibrary::getInstance()->getTileListId("soil"), 0, 0,
                                                  HAULING, 10, world, cityId, pool));
    return creators;
}

TEST_F(CityTaskCreatorsTest, CreatorsOfAnUnknownCityWatchEmptyManagersAndMakeNothing) {
    // Work that the known city's creators would find.
    addRoom("storage", {at(1, 1)}, {itemType("wheat")});
    itemOn("wheat", at(1, 1), 6);
    itemOn("apple", at(8, 8));
    flat_world::EventRecorder created({HexEvent::TASK_CREATED_EVENT});

    auto creators = everyCreator(&world, 424242, pool.get());
    crawlAndDeliver(city);
    ticks(2000);
    // Stock updates prompt a crafting creator whatever city they name, so this one reaches the
    // bread creator of 424242 too. Six wheat would cover the three that bread needs, but they
    // belong to the known city's stock.
    EventHandler::addEvent(HexEvent::makeCityStockUpdateEvent(CITY, itemType("wheat"), 6));
    drain();
    EXPECT_TRUE(created.take().empty());
    EXPECT_TRUE(jobs().empty());
}

TEST_F(CityTaskCreatorsTest, EveryCreatorHasItsOwnIdAndIgnoresTheEndOfATaskItDidNotMake) {
    auto creators = everyCreator(&world, CITY, pool.get());
    // A set keeps equal ids once, so its size falls short of the creator count if two creators
    // share an id.
    std::set<uint64_t> ids;
    for (const auto& creator : creators) {
        ids.insert(creator->id);
        // An id the task manager does not hold reads as the placeholder task.
        creator->validateFinishedTask(987654321);
    }
    EXPECT_EQ(ids.size(), creators.size());
    // The creators are handed over by move, so from here on they are reached through the pool and
    // not through the vector.
    for (auto& creator : creators) pool->addTaskCreator(std::move(creator));
    EXPECT_EQ(pool->getTaskCreators().size(), 4u);
}

} // namespace
