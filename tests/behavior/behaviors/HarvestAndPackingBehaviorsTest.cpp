// The behaviours that fill a creature's own task queue: the harvest task
// creator (nearest watched tile) and the item packer (one unit at a time,
// from the ground or the city's stock, until the wanted count is carried).
// Proximity reports are handed to the behaviours directly.
#include "tasks/executors/ExecutorWorldFixture.h"

#include "behavior/behaviors/BehaviorCreateHarvestTask.h"
#include "behavior/behaviors/BehaviorPackItems.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <vector>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;
using executor_world::WORKER;

constexpr uint64_t BUSH = 77; // a tile type id; the tests report its tiles themselves

class SelfTaskCreatorsTest : public ExecutorWorldTest {
protected:
    void SetUp() override {
        ExecutorWorldTest::SetUp();
        director = world.getCreatureTaskDirector();
        director->addTaskManager(WORKER);
        queue = director->getCreatureTaskManager(WORKER);
    }
    void TearDown() override {
        harvester.reset();
        packer.reset();
        ExecutorWorldTest::TearDown();
    }

    BehaviorCreateHarvestTask& makeHarvester(uint64_t abilityTypeId) {
        harvester = std::make_unique<BehaviorCreateHarvestTask>(&world, BUSH, abilityTypeId);
        harvester->initialize(WORKER, [this](unsigned long long, int score) { scores.push_back(score); });
        return *harvester;
    }
    void tileEnters(const HexCoord& pos) {
        harvester->processTileProximityEvent(HexEvent::makeTileEnterProximityEvent(pos, BUSH).get());
    }
    void tileLeaves(const HexCoord& pos) {
        harvester->processTileProximityEvent(HexEvent::makeTileLeftProximityEvent(pos, BUSH).get());
    }

    BehaviorPackItems& makePacker(const std::string& list, int wanted) {
        packer = std::make_unique<BehaviorPackItems>(
            &world, HexItemListLibrary::getInstance()->getItemListId(list), wanted);
        packer->initialize(WORKER, [](unsigned long long, int) {});
        EventHandler::addEvent(HexEvent::makeCityAssignedEvent(WORKER, CITY));
        drain();
        return *packer;
    }
    void itemEnters(const HexItem* item) {
        packer->processItemProximityEvent(HexEvent::makeItemEnterProximityEvent(item->getId()).get());
        drain();
    }
    // The pending pick task's item; 0 when none.
    uint64_t pickedItem() {
        const uint64_t task = packer->getPendingPickTask();
        return task == 0 ? 0 : static_cast<HexPickItemTask*>(tasks->getTask(task))->itemId;
    }
    // As a pick ends: the item moves into the inventory slot, and a tick
    // later the finished task is removed.
    void finishPick(int32_t slot) {
        const uint64_t task = packer->getPendingPickTask();
        ASSERT_NE(task, 0u);
        world.getItemMovementHandler()->moveItem(pickedItem(), 1, inventory, slot);
        drain();
        tasks->removeTask(task);
        drain();
    }

    HexCreatureTaskDirector* director = nullptr;
    HexCreatureTaskManager* queue = nullptr;
    std::unique_ptr<BehaviorCreateHarvestTask> harvester;
    std::unique_ptr<BehaviorPackItems> packer;
    std::vector<int> scores;
};

// ---- harvest tasks

TEST_F(SelfTaskCreatorsTest, HarvestTasksTargetTheNearestTileWhateverTheRandomFirstPick) {
    // The worker stands at (5, 5, 1).
    const HexCoord farTile(1, 5, 1);   // distance 4, first in coordinate order
    const HexCoord nextTile(5, 4, 1);  // distance 1
    const HexCoord underTile(5, 5, 1); // distance 0, last
    const std::set<HexCoord> known = {farTile, nextTile, underTile};
    // By the first pick: a far pick gives way to the first tile nearer than it,
    // which, at distance 1, ends the search; a near pick gives way to nothing
    // but a strictly nearer tile.
    const std::map<HexCoord, HexCoord> expected = {
        {farTile, nextTile}, {nextTile, underTile}, {underTile, underTile}};
    std::set<HexCoord> firstPicks;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        makeHarvester(0);
        for (const HexCoord& tile : known) tileEnters(tile);
        HexRandom::seed(seed);
        const HexCoord firstPick = HexRandom::randFromSet(known);
        firstPicks.insert(firstPick);
        HexRandom::seed(seed);
        harvester->start();
        ASSERT_EQ(queue->getNumAvailableTasks(), 1);
        const uint64_t taskId = queue->getAvailableTask();
        const auto* task = dynamic_cast<HexUseTileTask*>(tasks->getTask(taskId));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->targetPos, expected.at(firstPick)) << "seed " << seed;
        EXPECT_EQ(task->getCityId(), CITY); // the worker's city
        EXPECT_EQ(task->getTaskClass(), 0u);
    }
    EXPECT_EQ(firstPicks.size(), 3u) << "every first pick was tried";
}

TEST_F(SelfTaskCreatorsTest, HarvestScoresFollowTheKnownTilesAndRestForOneTickAfterATask) {
    BehaviorCreateHarvestTask& behavior = makeHarvester(12);
    behavior.start(); // no tile known: nothing is queued
    EXPECT_EQ(queue->getNumAvailableTasks(), 0);
    EXPECT_TRUE(scores.empty());

    // Two levels straight above the worker: distance 2.
    EXPECT_EQ(BehaviorCreateHarvestTask::getTargetDistance(HexCoord(5, 5, 1), HexCoord(5, 5, 3)), 2);
    tileEnters(HexCoord(5, 5, 3));
    tileEnters(HexCoord(5, 5, 3)); // again: no change
    EXPECT_EQ(scores, std::vector<int>{1});

    behavior.start();
    EXPECT_EQ(scores, (std::vector<int>{1, -1}));
    runTick(now() + 1);
    EXPECT_EQ(scores, (std::vector<int>{1, -1, 1}));
    behavior.start();
    ASSERT_EQ(queue->getNumAvailableTasks(), 2);
    for (uint64_t id : queue->getQueue()) {
        const auto* task = dynamic_cast<HexUseAbilityTypeOnTerrainTask*>(tasks->getTask(id));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->abilityTypeId, 12u);
        EXPECT_EQ(task->targetPos, HexCoord(5, 5, 3)); // the same tile twice
    }
    runTick(now() + 1);
    tileLeaves(HexCoord(5, 5, 3));
    EXPECT_EQ(scores.back(), -1);
}

// ---- packing

TEST_F(SelfTaskCreatorsTest, PackingFetchesOneUnitAtATimeUntilTheWantedCountThenRestsUntilNoneIsLeft) {
    BehaviorPackItems& behavior = makePacker("seeds", 3);
    std::vector<HexItem*> seeds;
    for (int column : {7, 8, 9, 4}) seeds.push_back(makeOn("wheat_seed", HexCoord(column, 5, 1), 1));
    drain();
    // Equally near: the lower id first (the worker stands at (5, 5, 1)).
    itemEnters(seeds[3]);
    itemEnters(seeds[0]);
    EXPECT_EQ(pickedItem(), seeds[3]->getId());
    EXPECT_TRUE(behavior.isPacking());
    EXPECT_EQ(queue->getNumAvailableTasks(), 1);
    EXPECT_EQ(static_cast<HexPickItemTask*>(tasks->getTask(queue->getQueue().front()))->amount, 1);
    itemEnters(seeds[1]);
    itemEnters(seeds[2]);
    EXPECT_EQ(queue->getNumAvailableTasks(), 1) << "one pick pending at a time";

    finishPick(3);
    EXPECT_EQ(behavior.getCarriedCount(), 1);
    EXPECT_EQ(pickedItem(), seeds[0]->getId());
    finishPick(4);
    EXPECT_EQ(pickedItem(), seeds[1]->getId());
    finishPick(5);
    EXPECT_EQ(behavior.getCarriedCount(), 3);
    EXPECT_FALSE(behavior.isPacking());
    EXPECT_EQ(pickedItem(), 0u);

    // Down to one unit: nothing; down to none: packing again.
    world.getItemMovementHandler()->moveItem(seeds[3]->getId(), 1, HexCoord(5, 5, 1), 0);
    world.getItemMovementHandler()->moveItem(seeds[0]->getId(), 1, HexCoord(5, 5, 1), 0);
    drain();
    EXPECT_EQ(behavior.getCarriedCount(), 1);
    EXPECT_EQ(pickedItem(), 0u);
    world.getItemMovementHandler()->moveItem(seeds[1]->getId(), 1, HexCoord(5, 5, 1), 0);
    drain();
    EXPECT_EQ(behavior.getCarriedCount(), 0);
    EXPECT_TRUE(behavior.isPacking());
    EXPECT_EQ(pickedItem(), seeds[2]->getId());
}

TEST_F(SelfTaskCreatorsTest, PackingTakesFromTheCityStockLowestTypeFirstWhenNothingLiesNear) {
    // Food in stock: apple and bread, each on its own stock tile.
    const HexCoord appleTile(7, 7, 1);
    const HexCoord breadTile(8, 7, 1);
    city->getStockManager()->addStockTile(item_world::itemType("apple"), appleTile, true);
    city->getStockManager()->addStockTile(item_world::itemType("bread"), breadTile, true);
    HexItem* apple = makeOn("apple", appleTile, 2);
    HexItem* bread = makeOn("bread", breadTile, 2);
    drain();
    city->getStockManager()->updateCurrentStock(item_world::itemType("apple"));
    city->getStockManager()->updateCurrentStock(item_world::itemType("bread"));
    drain();
    const uint64_t lower = std::min(item_world::itemType("apple"), item_world::itemType("bread"));
    makePacker("herbivore_food", 1);
    packer->updateState();
    EXPECT_EQ(pickedItem(), lower == item_world::itemType("apple") ? apple->getId() : bread->getId());
}

TEST_F(SelfTaskCreatorsTest, PackingWithoutACityPicksOnlyWhatLiesNear) {
    packer = std::make_unique<BehaviorPackItems>(&world, HexItemListLibrary::getInstance()->getItemListId("seeds"), 2);
    packer->initialize(WORKER, [](unsigned long long, int) {});
    const HexCoord stockTile(7, 7, 1);
    city->getStockManager()->addStockTile(item_world::itemType("wheat_seed"), stockTile, true);
    makeOn("wheat_seed", stockTile, 3);
    drain();
    city->getStockManager()->updateCurrentStock(item_world::itemType("wheat_seed"));
    drain();
    packer->updateState();
    EXPECT_EQ(pickedItem(), 0u);
    HexItem* near = makeOn("wheat_seed", HexCoord(6, 5, 1), 1);
    drain();
    itemEnters(near);
    EXPECT_EQ(pickedItem(), near->getId());
    EXPECT_EQ(static_cast<HexPickItemTask*>(tasks->getTask(packer->getPendingPickTask()))->getCityId(), 0u);
}

} // namespace
