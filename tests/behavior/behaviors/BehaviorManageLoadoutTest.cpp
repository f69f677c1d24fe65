// The loadout behaviour with the shipped loadouts, on a worker whose
// inventory has a head slot, two hands and four generic slots: what it
// counts, what it picks up, what it fetches from stock, what it stocks or
// drops, and how failures blacklist an item. No shipped INVENTORY line sets
// its own pick-at and stock-above numbers, so the farmer's job is served by
// a loadout of the test's own that carries seeds with both.
#include "tasks/executors/ExecutorWorldFixture.h"

#include "TemporaryFolder.h"

#include "behavior/behaviors/BehaviorManageLoadout.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "behavior/jobs/HexLoadoutLibrary.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"
#include "tasks/task_types/HexUseItemOnTerrainTask.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;
using executor_world::WORKER;

void loadShippedLoadouts() {
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        testing::internal::CaptureStdout();
        HexLoadoutLibrary::getInstance()->initialize(1, argv);
        // Loaded last, it serves the farmer's job in place of the shipped one.
        TemporaryFolder folder;
        HexLoadoutLibrary::getInstance()->loadFile(
            folder.write("loadouts.txt", "seed_keeping_farmer_loadout\n{\n    JOB: farmer\n"
                                         "    EQUIP: farming_tools\n    INVENTORY: bags\n"
                                         "    INVENTORY: seeds, 5, 1, 10\n}\n"));
        testing::internal::GetCapturedStdout();
        return true;
    }();
    (void)loaded;
}

// Inventory slots of the worker.
constexpr int32_t HEAD = 0;
constexpr int32_t HAND = 1;
constexpr int32_t OTHER_HAND = 2;
constexpr int32_t GENERIC = 3;

class BehaviorManageLoadoutTest : public ExecutorWorldTest {
protected:
    void SetUp() override {
        ExecutorWorldTest::SetUp();
        loadShippedLoadouts();
        world.getCreatureTaskDirector()->addTaskManager(WORKER);
        queue = world.getCreatureTaskDirector()->getCreatureTaskManager(WORKER);
    }
    void TearDown() override {
        behavior.reset();
        ExecutorWorldTest::TearDown();
    }

    // The behaviour of a worker of the job, in the city.
    BehaviorManageLoadout& make(const std::string& job) {
        world.getJobManager()->setCreatureJob(WORKER, HexJobLibrary::getInstance()->getJobId(job));
        drain();
        behavior = std::make_unique<BehaviorManageLoadout>(&world);
        behavior->initialize(WORKER, [](unsigned long long, int) {});
        EventHandler::addEvent(HexEvent::makeCityAssignedEvent(WORKER, CITY));
        drain();
        return *behavior;
    }
    // The entry counts after a recount, which any inventory change brings.
    std::vector<int> recount() {
        EventHandler::addEvent(HexEvent::makeInventoryUpdateEvent(WORKER, 0, 0, inventory, 0, ground));
        drain();
        return behavior->getEntryCounts();
    }
    // One item of the type in the city's stock, on its own stock tile.
    HexItem* stock(const std::string& type, const HexCoord& tile, int32_t stack = 0) {
        city->getStockManager()->addStockTile(item_world::itemType(type), tile, true);
        HexItem* item = makeOn(type, tile, stack);
        drain();
        city->getStockManager()->updateCurrentStock(item_world::itemType(type));
        drain();
        return item;
    }
    // A farmer with its hoe in hand and a bag holding the seeds; the seeds.
    HexItem* farmerWithSeeds(int32_t count) {
        makeIn("stone_hoe", inventory, HAND);
        HexItem* bag = makeIn("leather_bag", inventory, GENERIC);
        HexItem* seeds = makeIn("wheat_seed", bag->getContainerId(), 0, count);
        drain();
        recount();
        return seeds;
    }
    // A sowing job of the city whose planting step holds the seeds under the
    // job's claim, as once its seed is picked.
    uint64_t sowingJob(HexItem* seeds) {
        auto job = std::make_unique<HexMultiTask>(0, CITY, &world, false);
        job->addTask(add(std::make_unique<HexUseItemOnTerrainTask>(0, CITY, seeds->getId(), HexCoord(7, 7, 1), &world)));
        return add(std::move(job));
    }
    void finish(uint64_t taskId) {
        EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(taskId, WORKER, 0, TaskExecutor::TASK_COMPLETED));
        drain();
    }
    HexTask* ownTask() { return tasks->getTask(behavior->getOwnTaskId()); }

    HexCreatureTaskManager* queue = nullptr;
    std::unique_ptr<BehaviorManageLoadout> behavior;
};

TEST_F(BehaviorManageLoadoutTest, CountsTheInventoryForBothKindsAndBagsForInventoryEntriesOnly) {
    // guard: EQUIP fighting_weapons, EQUIP helmets, EQUIP body_armour, INVENTORY bags.
    BehaviorManageLoadout& loadout = make("guard");
    EXPECT_EQ(loadout.getEntryCounts(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_NE(loadout.getDebugDetail().find("  EQUIP helmets: 0 / 1 (pick at 1, stock above 1)\n"), std::string::npos)
        << loadout.getDebugDetail();

    makeIn("copper_sword", inventory, HAND);
    HexItem* bag = makeIn("leather_bag", inventory, GENERIC);
    makeIn("leather_helmet", bag->getContainerId(), 0); // carried, not worn
    drain();
    EXPECT_EQ(recount(), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(loadout.getFreeBagSlot().first, bag->getContainerId());
    EXPECT_NE(loadout.getFreeBagSlot().second, 0);
}

TEST_F(BehaviorManageLoadoutTest, PicksUpAListedItemComingNearOnlyForAnEmptyEntryAndWhileIdle) {
    // The test's farmer: EQUIP farming_tools, INVENTORY bags, INVENTORY seeds 5 (pick at 1, stock above 10).
    BehaviorManageLoadout& loadout = make("farmer");
    HexItem* seeds = makeOn("wheat_seed", HexCoord(6, 5, 1), 8);
    HexItem* hoe = makeOn("stone_hoe", HexCoord(7, 5, 1));
    drain();
    loadout.processItemProximityEvent(HexEvent::makeItemEnterProximityEvent(seeds->getId()).get());
    const uint64_t pick = loadout.getOwnTaskId();
    ASSERT_NE(pick, 0u);
    const auto* task = static_cast<HexPickItemTask*>(tasks->getTask(pick));
    EXPECT_EQ(task->itemId, seeds->getId());
    EXPECT_EQ(task->amount, 5); // the entry's count, the type stacking
    EXPECT_EQ(loadout.getPickSlot(), std::make_pair(pick, seeds->getId()));
    EXPECT_EQ(queue->getQueue().back(), pick);

    loadout.processItemProximityEvent(HexEvent::makeItemEnterProximityEvent(hoe->getId()).get());
    EXPECT_EQ(loadout.getOwnTaskId(), pick) << "busy: ignored";

    // The pick failed: the seeds still lie on the ground.
    finish(pick);
    ASSERT_TRUE(loadout.getBlacklist().contains(seeds->getId()));
    EXPECT_EQ(loadout.getBlacklist().at(seeds->getId()).count, 1);
    loadout.processItemProximityEvent(HexEvent::makeItemEnterProximityEvent(seeds->getId()).get());
    EXPECT_EQ(loadout.getOwnTaskId(), 0u) << "blacklisted";
}

TEST_F(BehaviorManageLoadoutTest, AFailedStockBlacklistsTheItemForDoublingPeriods) {
    BehaviorManageLoadout& loadout = make("guard");
    HexItem* bread = makeIn("bread", inventory, GENERIC, 2); // on no entry
    drain();
    recount();
    loadout.updateState("test");
    // Unlisted at the top: moved into the bag and stocked whole.
    const uint64_t first = loadout.getOwnTaskId();
    ASSERT_NE(first, 0u);
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::STOCK_ITEM);
    EXPECT_EQ(static_cast<HexStockItemTask*>(ownTask())->getAmount(), 2);
    EXPECT_EQ(loadout.getStockSlot(), std::make_pair(first, bread->getId()));

    // Still carried when the task finishes: failed. The check it triggers keeps the item.
    const uint32_t failedAt = now();
    finish(first);
    EXPECT_EQ(loadout.getBlacklist().at(bread->getId()).count, 1);
    EXPECT_EQ(loadout.getBlacklist().at(bread->getId()).expirationTick, failedAt + 4000);
    EXPECT_EQ(loadout.getOwnTaskId(), 0u);
    EXPECT_NE(loadout.getCheckLog().find("  trigger: own task " + std::to_string(first) + " finished\n"),
              std::string::npos);

    runTick(failedAt + 4000);
    loadout.updateState("expired");
    const uint64_t second = loadout.getOwnTaskId();
    ASSERT_NE(second, 0u);
    finish(second);
    EXPECT_EQ(loadout.getBlacklist().at(bread->getId()).count, 2);
    EXPECT_EQ(loadout.getBlacklist().at(bread->getId()).expirationTick, failedAt + 4000 + 8000);
}

TEST_F(BehaviorManageLoadoutTest, BlacklistPeriodsDoubleAndHoldAtTheLastTick) {
    constexpr uint32_t LAST = std::numeric_limits<uint32_t>::max();
    struct Case {
        uint32_t now;
        int32_t count;
        uint32_t expected;
    };
    for (const Case& c : std::vector<Case>{{100, 1, 4100}, {100, 2, 8100}, {100, 3, 16100}, {0, 21, 4194304000u},
                                           {0, 22, LAST}, {0, 60, LAST}, {LAST - 10, 1, LAST}}) {
        EXPECT_EQ(BehaviorManageLoadout::blacklistExpiration(c.now, c.count), c.expected) << c.count;
    }
}

TEST_F(BehaviorManageLoadoutTest, AnEmptyHandIsEquippedFromStockWithThePreferredTypeInStock) {
    BehaviorManageLoadout& loadout = make("guard");
    HexItem* sword = stock("copper_sword", HexCoord(8, 8, 1));
    recount();
    loadout.updateState("test");
    ASSERT_NE(loadout.getOwnTaskId(), 0u);
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::MULTI_TASK);
    const auto* multi = static_cast<HexMultiTask*>(ownTask());
    ASSERT_EQ(multi->getAllTasks().size(), 1u);
    const auto* pick = static_cast<HexPickItemTask*>(tasks->getTask(multi->getCurrentTask()));
    EXPECT_EQ(pick->itemId, sword->getId());
    EXPECT_EQ(pick->amount, 1);
    EXPECT_EQ(pick->targetContainerId, 0u) << "an empty hand: the executor chooses the place";
    EXPECT_EQ(loadout.getPickSlot(), std::make_pair(multi->getCurrentTask(), sword->getId()));
    EXPECT_EQ(queue->getQueue().back(), loadout.getOwnTaskId());
}

TEST_F(BehaviorManageLoadoutTest, ALowerPreferredItemInHandIsReplacedOnItsSlot) {
    BehaviorManageLoadout& loadout = make("guard");
    makeIn("copper_hatchet", inventory, HAND); // last of fighting_weapons
    makeIn("leather_bag", inventory, GENERIC);
    drain();
    HexItem* sword = stock("copper_sword", HexCoord(8, 8, 1));
    recount();
    loadout.updateState("test");
    ASSERT_NE(loadout.getOwnTaskId(), 0u);
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::MULTI_TASK);
    const auto* pick = static_cast<HexPickItemTask*>(
        tasks->getTask(static_cast<HexMultiTask*>(ownTask())->getCurrentTask()));
    EXPECT_EQ(pick->itemId, sword->getId());
    EXPECT_EQ(pick->targetContainerId, inventory);
    EXPECT_EQ(pick->targetSlot, HAND);
    EXPECT_EQ(loadout.getItemNeedCount(item_world::itemType("copper_sword"),
                                       *world.getContainerManager()->getContainer(inventory), HAND),
              1);
}

TEST_F(BehaviorManageLoadoutTest, SurplusInABagIsStockedAboveTheCountAndAFrequentFailureIsDropped) {
    // The test's farmer: seeds count 5, pick at 1, stock above 10.
    BehaviorManageLoadout& loadout = make("farmer");
    makeIn("stone_hoe", inventory, HAND);
    HexItem* bag = makeIn("leather_bag", inventory, GENERIC);
    HexItem* seeds = makeIn("wheat_seed", bag->getContainerId(), 0, 12);
    drain();
    EXPECT_EQ(recount(), (std::vector<int>{1, 1, 12}));
    collectRequests();
    loadout.updateState("test");
    collectRequests();
    EXPECT_TRUE(sent(HexEvent::ITEM_SWAP_REQUEST_EVENT).empty()) << "a bag is never moved into itself";
    ASSERT_NE(loadout.getOwnTaskId(), 0u);
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::STOCK_ITEM);
    EXPECT_EQ(static_cast<HexStockItemTask*>(ownTask())->getItemId(), seeds->getId());
    EXPECT_EQ(static_cast<HexStockItemTask*>(ownTask())->getAmount(), 7) << "down to the count, not the threshold";

    // Seven failures: the next check drops the seeds beside the worker.
    finish(loadout.getOwnTaskId());
    for (int i = 0; i < 6; ++i) loadout.increaseBlacklistCount(seeds->getId());
    EXPECT_EQ(loadout.getBlacklist().at(seeds->getId()).count, 7);
    loadout.updateState("test");
    ASSERT_NE(loadout.getOwnTaskId(), 0u);
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::DROP_ITEM);
    const auto* drop = static_cast<HexDropItemsTask*>(ownTask());
    EXPECT_EQ(drop->itemId, seeds->getId());
    EXPECT_EQ(drop->amount, 7);
    EXPECT_EQ(BehaviorManageLoadout::getTargetDistance(drop->targetPos, ground), 1);
}

TEST_F(BehaviorManageLoadoutTest, SeedHeldBySowingIsNeitherStockedNorDroppedUntilTheSowingEnds) {
    // The test's farmer: seeds count 5, stock above 10; 12 carried are surplus.
    BehaviorManageLoadout& loadout = make("farmer");
    HexItem* seeds = farmerWithSeeds(12);
    const uint64_t first = sowingJob(seeds);
    ASSERT_EQ(claims->getItemClaim(seeds->getId(), CITY), first);

    loadout.updateState("periodic");
    EXPECT_EQ(loadout.getOwnTaskId(), 0u) << "no stock task for the sowing's seed";
    for (int i = 0; i < 7; ++i) loadout.increaseBlacklistCount(seeds->getId());
    runTick(now() + 20000); // the blacklisting has expired; its count would drop the seed
    loadout.updateState("periodic");
    EXPECT_EQ(loadout.getOwnTaskId(), 0u) << "nor a drop";
    EXPECT_TRUE(queue->getQueue().empty());

    // The sowing is over (its claims end with its erasure): what is left is
    // surplus again, and a drop after seven failures.
    tasks->removeTask(first);
    drain();
    loadout.updateState("periodic");
    ASSERT_NE(loadout.getOwnTaskId(), 0u);
    EXPECT_EQ(ownTask()->getTaskType(), HexTask::DROP_ITEM);
}

TEST_F(BehaviorManageLoadoutTest, TheCheckAtTheEndOfAJobStocksWhatTheJobLeftOver) {
    BehaviorManageLoadout& loadout = make("farmer");
    HexItem* seeds = farmerWithSeeds(12);
    const uint64_t sowing = sowingJob(seeds);

    // Its finish is announced before its erasure ends its claims; the check
    // it triggers looks past them.
    EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(sowing, WORKER, CITY, TaskExecutor::TASK_COMPLETED));
    drain();
    ASSERT_EQ(claims->getItemClaim(seeds->getId(), CITY), sowing);
    ASSERT_NE(loadout.getOwnTaskId(), 0u) << loadout.getCheckLog();
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::STOCK_ITEM);
    EXPECT_EQ(static_cast<HexStockItemTask*>(ownTask())->getItemId(), seeds->getId());
    EXPECT_EQ(static_cast<HexStockItemTask*>(ownTask())->getAmount(), 7);
}

TEST_F(BehaviorManageLoadoutTest, AnOwnTaskErasedBeforeAnybodyTookItFreesTheBehaviour) {
    BehaviorManageLoadout& loadout = make("guard");
    makeIn("bread", inventory, GENERIC, 1);
    drain();
    recount();
    loadout.updateState("test");
    const uint64_t task = loadout.getOwnTaskId();
    ASSERT_NE(task, 0u);
    loadout.updateState("busy");
    EXPECT_EQ(loadout.getCheckLog(), "  trigger: busy\n  skipped: still on task " + std::to_string(task) + "\n");

    tasks->removeTask(task); // the queue drops it; nobody will finish it
    drain();
    const uint32_t erased = now();
    runTick(erased + 1);
    EXPECT_EQ(loadout.getOwnTaskId(), task);
    runTick(erased + 2);
    EXPECT_NE(loadout.getOwnTaskId(), task);
    EXPECT_NE(loadout.getCheckLog().find("  trigger: own task " + std::to_string(task) + " erased\n"),
              std::string::npos)
        << loadout.getCheckLog();
}

TEST_F(BehaviorManageLoadoutTest, ChecksComeOnTheirOwnWhenNoTaskEverFinishes) {
    // cook: EQUIP kitchen_tools, INVENTORY bags. The seed in its hand is on
    // neither: it goes into the bag and back to the stock, though the cook
    // has no work and so no task that would finish.
    BehaviorManageLoadout& loadout = make("cook");
    makeIn("leather_bag", inventory, GENERIC);
    HexItem* seed = makeIn("wheat_seed", inventory, HAND);
    drain();
    recount();
    const uint32_t firstCheck = now() + BehaviorManageLoadout::PERIODIC_CHECK_MIN_DELAY +
                                static_cast<uint32_t>(WORKER % BehaviorManageLoadout::FIRST_CHECK_SPREAD);
    runUntil(firstCheck - 1);
    EXPECT_EQ(loadout.getOwnTaskId(), 0u);
    EXPECT_EQ(loadout.getCheckLog(), "");
    runTick(firstCheck);
    EXPECT_EQ(loadout.getCheckLog().rfind("  trigger: periodic\n", 0), 0u) << loadout.getCheckLog();
    ASSERT_NE(loadout.getOwnTaskId(), 0u);
    ASSERT_EQ(ownTask()->getTaskType(), HexTask::STOCK_ITEM);
    EXPECT_EQ(static_cast<HexStockItemTask*>(ownTask())->getItemId(), seed->getId());

    // Busy or idle, the checks go on at most the longest delay apart.
    finish(loadout.getOwnTaskId());
    EXPECT_EQ(loadout.getCheckLog().find("periodic"), std::string::npos);
    runUntil(now() + BehaviorManageLoadout::PERIODIC_CHECK_MAX_DELAY);
    EXPECT_EQ(loadout.getCheckLog().rfind("  trigger: periodic\n", 0), 0u) << loadout.getCheckLog();
}

} // namespace
