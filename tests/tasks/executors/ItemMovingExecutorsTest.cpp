// The pick, drop, stock and free-inventory executors on small fixtures: each
// success, each failure path, and no item ever lost or duplicated by one that
// fails.
#include "ExecutorWorldFixture.h"

#include "items/HexItemReachabilityCalculator.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexCreatureTaskManager.h"
#include "tasks/executors/DropItemsExecutor.h"
#include "tasks/executors/FreeInventoryExecutor.h"
#include "tasks/executors/PickItemsExecutor.h"
#include "tasks/executors/StockItemsExecutor.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexFreeInventoryTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <gtest/gtest.h>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;
using executor_world::WORKER;
using E = HexEvent;
using R = TaskExecutor;

// Runs pick, drop, stock and free-inventory tasks one executor at a time and judges them by their
// reports, the requests they sent and where the items end up. A test lays out items, queues a task
// through the helpers here, adjusts that task through its id if needed, and then builds or runs
// the executor. Reports pile up in a shared list, so a test with several runs clears it between
// them. Comparing unit totals from before and after shows whether a run lost or doubled anything.
class ItemMovingExecutorsTest : public ExecutorWorldTest {
protected:
    // By the time this returns, the item is claimed for the city, so a second pick added for the
    // same item does not get the claim.
    uint64_t addPick(const HexItem* item, int32_t amount) {
        return add(std::make_unique<HexPickItemTask>(0, CITY, item->getId(), amount, &world));
    }
    // The cast is unchecked, so the id must come from addPick. Tests use the pointer to set wanted
    // counts or a target slot before the executor is built.
    HexPickItemTask* pickTask(uint64_t id) { return static_cast<HexPickItemTask*>(tasks->getTask(id)); }
    uint64_t addStock(const HexItem* item, int32_t amount) {
        return add(std::make_unique<HexStockItemTask>(0, CITY, item->getId(), amount, &world));
    }
    // The cast is unchecked, so the id must come from addStock. The executor writes its choices
    // back into the task, which is why tests read the target tile and item id here after building
    // or running it.
    HexStockItemTask* stockTask(uint64_t id) { return static_cast<HexStockItemTask*>(tasks->getTask(id)); }
    void addStockTile(const std::string& type, const HexCoord& tile) {
        city->getStockManager()->addStockTile(item_world::itemType(type), tile, true);
        drain();
    }
    const HexCoord next{6, 5, 1}; // a grass cell beside the worker
    const HexCoord far{9, 5, 1};  // four columns away
};

// ---- pick

TEST_F(ItemMovingExecutorsTest, PickWalksToTheItemAndTakesItIntoTheInventory) {
    HexItem* bread = makeOn("bread", far, 6);
    drain();
    // Taken after the drain, so the new bread is already counted and any later difference comes
    // from the pick.
    const auto before = totals();
    const uint64_t task = addPick(bread, 6);
    run(task);
    untilReport();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    EXPECT_EQ(bread->getLocationType(), HexItem::ON_CONTAINER);
    EXPECT_EQ(bread->getPosContainerId(), inventory);
    EXPECT_EQ(totals(), before);
}

TEST_F(ItemMovingExecutorsTest, PickOfAWantedCountAlreadyHeldCompletesAtOnceAndReleasesTheItem) {
    makeIn("bread", inventory, 3, 5);
    HexItem* bread = makeOn("bread", next, 6);
    drain();
    const uint64_t task = addPick(bread, 6);
    // The 5 units in slot 3 already meet the wanted count, so nothing is left to take although the
    // task's amount is 6.
    pickTask(task)->wantedCount = 5;
    pickTask(task)->wantedItemTypeId = item_world::itemType("bread");
    // Proves that the claim existed first; without this, the zero at the end could also mean that
    // the item was never claimed.
    ASSERT_NE(claims->getItemClaim(bread->getId(), CITY), 0u);
    run(task);
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    EXPECT_TRUE(sent(E::ITEM_PICK_REQUEST_EVENT).empty());
    EXPECT_EQ(claims->getItemClaim(bread->getId(), CITY), 0u);
}

TEST_F(ItemMovingExecutorsTest, PickTakesOnlyWhatTheCreatureCanCarryAndLeavesTheRestUnclaimed) {
    HexItem* leather = makeOn("leather", next, 10);
    // 30 is the weight of the whole stack of 10, so one unit weighs 3. With 20 stamina and 8 of it
    // blocked, 12 is free, which carries 12 / 3 = 4 units.
    leather->setProperty(HexItem::WEIGHT, 30);
    setEffective(worker, HexCreature::MAX_STAMINA, 20);
    setEffective(worker, HexCreature::BLOCKED_STAMINA, 8);
    const uint64_t task = addPick(leather, 10);
    run(task);
    collectRequests();
    const auto picks = sent(E::ITEM_PICK_REQUEST_EVENT);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].event->getValue<int32_t>(E::AMOUNT), 4);
    // The claim is gone as soon as the pick has been dispatched, before any further tick, so the 6
    // units left behind are free at once.
    EXPECT_EQ(claims->getItemClaim(leather->getId(), CITY), 0u);
    serverTicks(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
}

// Units taken from a stock's stack for a recipe arrive as an item of their
// own, or join a stack the creature already carried: either way the job must
// hold what it picked, or the creature's loadout sends it back to the stock
// before the craft. What stays on the ground is free for others.
TEST_F(ItemMovingExecutorsTest, ACraftingPickHoldsTheUnitsItTookForItsJob) {
    const uint64_t wheat = item_world::itemType("wheat");
    for (const bool alreadyCarried : {false, true}) {
        SCOPED_TRACE(alreadyCarried ? "merged into a carried stack" : "an item of its own");
        reports.clear();
        if (alreadyCarried) makeIn("wheat", inventory, 4, 1);
        // The first round leaves two units lying on the near cell, so the second round uses
        // another cell to keep the piles apart.
        HexItem* sheaves = makeOn("wheat", alreadyCarried ? HexCoord(6, 6, 1) : next, 3);
        drain();
        const auto before = totals();
        const uint64_t task = addPick(sheaves, 1);
        // The wanted count includes what is carried already: 1 held plus 1 picked makes 2. With a
        // wanted count of 1, the second round would complete at once and take nothing.
        pickTask(task)->wantedCount = alreadyCarried ? 2 : 1;
        pickTask(task)->wantedItemTypeId = wheat;
        run(task);
        untilReport();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
        EXPECT_EQ(sheaves->getLocationType(), HexItem::ON_TERRAIN);
        // The stack on the ground keeps its id and drops from 3 units to 2; the unit taken has to
        // be looked for in the inventory.
        EXPECT_EQ(sheaves->getProperty(HexItem::CURRENT_STACK_SIZE), 2);
        EXPECT_EQ(claims->getItemClaim(sheaves->getId(), CITY), 0u);
        int32_t held = 0;
        HexItemReachabilityCalculator::iterateContainer(&world, inventory, [&](HexItem* carried) {
            if (static_cast<uint64_t>(carried->getProperty(HexItem::TYPE)) == wheat) {
                // Compares with the task's id and not just with nonzero, since a claim by some
                // other task would not hold the unit for this job.
                EXPECT_EQ(claims->getItemClaim(carried->getId(), CITY), task);
                held += carried->getProperty(HexItem::CURRENT_STACK_SIZE);
            }
            return false;
        });
        EXPECT_EQ(held, alreadyCarried ? 2 : 1);
        EXPECT_EQ(totals(), before);
        // The executor goes first, so that it does not outlive the task it was built for.
        executor.reset();
        tasks->removeTask(task);
        drain();
        // The job's end ends the hold.
        HexItemReachabilityCalculator::iterateContainer(&world, inventory, [&](HexItem* carried) {
            EXPECT_EQ(claims->getItemClaim(carried->getId(), CITY), 0u);
            return false;
        });
        // Ids are gathered first and erased after the walk, so the container does not change while
        // it is being iterated. Without this cleanup, the second round would start with the first
        // round's unit still in the inventory and its counts would be off.
        std::vector<uint64_t> carriedWheat;
        HexItemReachabilityCalculator::iterateContainer(&world, inventory, [&](HexItem* carried) {
            if (static_cast<uint64_t>(carried->getProperty(HexItem::TYPE)) == wheat) {
                carriedWheat.push_back(carried->getId());
            }
            return false;
        });
        for (const uint64_t id : carriedWheat) mover->eraseItem(id);
        drain();
    }
}

TEST_F(ItemMovingExecutorsTest, PickFailsAtOnceForAClaimedOrATooHeavyItem) {
    HexItem* claimed = makeOn("bread", next, 2);
    HexItem* heavy = makeOn("wood_log", next, 1);
    drain();
    const uint64_t first = addPick(claimed, 2);
    // The order of the two calls matters: the first one takes the claim, so the second task is the
    // one that must fail.
    const uint64_t second = addPick(claimed, 2); // the item stays claimed by the first
    (void)first;
    run(second);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);

    reports.clear();
    // A limit of 10 is below the 20 that one log weighs, so not even a single unit can be taken.
    setEffective(worker, HexCreature::MAX_STAMINA, 10);
    run(addPick(heavy, 1));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    // Nothing was collected earlier in this test, so the check below covers both failed picks.
    collectRequests();
    EXPECT_TRUE(sent(E::ITEM_PICK_REQUEST_EVENT).empty());
}

TEST_F(ItemMovingExecutorsTest, CanCarryForeseesExactlyThePicksTheCreatureFailsAtOnceForItsOwnSake) {
    // A wood log weighs 20 a unit. The cases run in order on one worker: the
    // last two find every slot that could take a log filled with a seed. The
    // worker's limit is raised meanwhile, or it would shed what it carries.
    struct Case {
        const char* what;
        int32_t maxStamina;
        int32_t blocked;
        bool slotsFull;
        bool wantedHeld;
        bool canCarry;
    };
    // The first three cases turn on the free load against the log's 20: 100 - 80 = 20 just fits,
    // 100 - 81 = 19 does not, and 30 - 30 leaves nothing. The fourth has load to spare but no
    // slot. The last has neither, yet passes because there is nothing left to pick.
    const std::vector<Case> cases = {
        {"room for one unit", 100, 80, false, false, true},
        {"one unit too heavy", 100, 81, false, false, false},
        {"already at its limit", 30, 30, false, false, false},
        {"no free slot", 100, 0, true, false, false},
        {"the wanted count held already", 100, 90, true, true, true},
    };
    int32_t column = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setEffective(worker, HexCreature::MAX_STAMINA, 100);
        if (c.slotsFull) {
            for (int32_t slot = 1; slot < container(inventory)->getNumSlots(); ++slot) {
                // Only empty slots are filled, so the last case, which finds them full already,
                // adds nothing here.
                if (container(inventory)->getItemOnSlot(slot) == 0) makeIn("wheat_seed", inventory, slot, 1);
            }
        }
        // Each case lays its log on a cell of its own, from column 5 up to 9.
        HexItem* log = makeOn("wood_log", HexCoord(6, column++, 1), 1);
        drain();
        setEffective(worker, HexCreature::MAX_STAMINA, c.maxStamina);
        setEffective(worker, HexCreature::BLOCKED_STAMINA, c.blocked);
        const uint64_t task = addPick(log, 1);
        if (c.wantedHeld) {
            // Three is fewer than the seeds lying one to a slot, so the wanted count is met before
            // load or slots matter.
            pickTask(task)->wantedCount = 3;
            pickTask(task)->wantedItemTypeId = item_world::itemType("wheat_seed");
        }
        EXPECT_EQ(PickItemsExecutor::canCarry(&world, worker, *pickTask(task)), c.canCarry);
        // The executor agrees at its first look: it fails at once exactly
        // when the creature cannot carry the pick out.
        reports.clear();
        // Started without a drain, so only what the executor reports from within its start counts
        // as failing at once.
        build(task)->start();
        // An empty list means the pick is under way, and a completed report means nothing was
        // needed; neither counts as a failure.
        const bool failedAtOnce = !reports.empty() && reports[0].result == R::TASK_FAILED;
        EXPECT_EQ(failedAtOnce, !c.canCarry);
        executor.reset();
        drain();
    }
}

TEST_F(ItemMovingExecutorsTest, PickOfATwoHandedItemIntoAHandFreesTheOtherHandFirst) {
    // The bag is where the hatchet is expected to go, even though generic slots 4 to 6 are free.
    HexItem* bag = makeIn("leather_bag", inventory, 3);
    HexItem* hatchet = makeIn("copper_hatchet", inventory, 2);
    HexItem* pickaxe = makeOn("copper_pickaxe", next);
    drain();
    const auto before = totals();
    const uint64_t task = addPick(pickaxe, 1);
    pickTask(task)->targetContainerId = inventory;
    // Slot 1 is the empty hand. The pickaxe needs both, so the hatchet in slot 2 has to leave
    // before the pick.
    pickTask(task)->targetSlot = 1;
    run(task);
    collectRequests();
    EXPECT_EQ(sent(E::ITEM_SWAP_REQUEST_EVENT).size(), 1u);
    EXPECT_EQ(sent(E::ITEM_PICK_REQUEST_EVENT).size(), 1u);
    // The container an item lies in is compared with the container the bag itself provides, so
    // this holds only if the hatchet is inside the bag, not beside it.
    EXPECT_EQ(hatchet->getPosContainerId(), bag->getContainerId());
    EXPECT_EQ(container(inventory)->getItemOnSlot(1), pickaxe->getId());
    EXPECT_EQ(totals(), before);
}

TEST_F(ItemMovingExecutorsTest, APickWhoseItemIsDeletedFailsAndLosesNothingElse) {
    HexItem* bread = makeOn("bread", far, 3);
    makeIn("apple", inventory, 3, 7);
    drain();
    const uint64_t task = addPick(bread, 3);
    run(task);
    // The deletion comes after the start, so the executor has to notice the loss while it is
    // running.
    serverTicks(20);
    mover->eraseItem(bread->getId());
    drain();
    // Taken after the deletion, so the erased bread is not counted as a loss; the 7 apples show
    // whether the failure touches anything else.
    const auto before = totals();
    untilReport();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    EXPECT_EQ(totals(), before);
}

// ---- drop

TEST_F(ItemMovingExecutorsTest, DropPutsTheItemOnTheTargetAndReportsTenTicksLater) {
    HexItem* bread = makeIn("bread", inventory, 3, 4);
    drain();
    const auto before = totals();
    const uint64_t task = add(std::make_unique<HexDropItemsTask>(0, CITY, bread->getId(), 4, next, &world));
    run(task);
    // The drop itself is done within run, and only the report is delayed: a drop at tick 50 is
    // reported at tick 60.
    const uint32_t acted = now();
    EXPECT_EQ(bread->getLocationType(), HexItem::ON_TERRAIN);
    EXPECT_EQ(bread->getPosTerrain(), next);
    untilReport();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (Report{task, R::TASK_COMPLETED, acted + 10}));
    EXPECT_EQ(totals(), before);
}

TEST_F(ItemMovingExecutorsTest, DropGoesOnWithAnotherCarriedItemOfTheType) {
    HexItem* first = makeIn("bread", inventory, 3, 4);
    HexItem* second = makeIn("bread", inventory, 4, 2);
    drain();
    const uint64_t task = add(std::make_unique<HexDropItemsTask>(0, CITY, first->getId(), 2, next, &world));
    build(task);
    // Erased between build and start, so the executor was made for a valid item and must switch to
    // the other stack when it starts. That stack's 2 units cover the amount asked for.
    mover->eraseItem(first->getId());
    drain();
    executor->start();
    drain();
    EXPECT_EQ(static_cast<DropItemsExecutor*>(executor.get())->getCurrentItemId(), second->getId());
    EXPECT_EQ(second->getPosTerrain(), next);
}

TEST_F(ItemMovingExecutorsTest, DropOfAnItemNotCarriedFailsAtOnceWithoutAnAbort) {
    HexItem* bread = makeOn("bread", far, 4);
    drain();
    const uint64_t task = add(std::make_unique<HexDropItemsTask>(0, CITY, bread->getId(), 4, next, &world));
    run(task);
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    // An item that is not carried leaves nothing to put down, so the failure is reported alone,
    // unlike the abort sent when a drop gives up after its attempts.
    EXPECT_TRUE(sent(E::TASK_ABORT_REQUEST_EVENT).empty());
}

TEST_F(ItemMovingExecutorsTest, ADropOntoATileItMayNotLieOnGivesUpAndKeepsEveryUnit) {
    // A tile item may not be dropped where a creature stands.
    addCreature(5300, next);
    HexItem* leather = makeIn("leather", inventory, 3, 3);
    leather->setProperty(HexItem::TILE_ID, static_cast<int32_t>(flat_world::tileId("grass")));
    drain();
    const auto before = totals();
    const uint64_t task = add(std::make_unique<HexDropItemsTask>(0, CITY, leather->getId(), 3, next, &world));
    run(task);
    // Twice the usual limit, because the executor goes through many attempts before it reports.
    untilReport(6000);
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    EXPECT_EQ(static_cast<DropItemsExecutor*>(executor.get())->getAttempts(), 21);
    // The worker starts beside the tile, so these moves come from the attempts and not from a
    // first approach.
    EXPECT_FALSE(sent(E::CREATURE_MOVE_REQUEST_EVENT).empty());
    ASSERT_EQ(sent(E::TASK_ABORT_REQUEST_EVENT).size(), 1u);
    // The abort drops the item at the worker's feet.
    EXPECT_FALSE(sent(E::ITEM_DROP_REQUEST_EVENT).empty());
    EXPECT_EQ(totals(), before);
}

// ---- stock

TEST_F(ItemMovingExecutorsTest, StockWalksToTheStockTileAndDepositsIntoTheChestThere) {
    addStockTile("bread", far);
    HexItem* chest = makeOn("wooden_chest", far);
    // Leaves a stack with room inside the chest: its 5 units plus the 4 carried make the 9
    // expected below.
    HexItem* stocked = makeIn("bread", chest->getContainerId(), 0, 5);
    HexItem* bread = makeIn("bread", inventory, 3, 4);
    drain();
    const auto before = totals();
    const uint64_t task = addStock(bread, 4);
    run(task);
    untilReport();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    // The task was created without a tile, so this position was chosen by the executor.
    EXPECT_EQ(stockTask(task)->getTargetPos(), far);
    // Merged into the stack with room first.
    EXPECT_EQ(stackOf(stocked), 9);
    EXPECT_EQ(totals(), before);
}

TEST_F(ItemMovingExecutorsTest, StockWithoutAContainerDropsOnTheTile) {
    addStockTile("bread", next);
    HexItem* bread = makeIn("bread", inventory, 3, 4);
    drain();
    const uint64_t task = addStock(bread, 4);
    run(task);
    EXPECT_EQ(bread->getPosTerrain(), next);
    serverTicks(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
}

TEST_F(ItemMovingExecutorsTest, StockWithoutAStockTileAbortsAndWithoutTheItemFails) {
    HexItem* bread = makeIn("bread", inventory, 3, 4);
    drain();
    const auto before = totals();
    // A task of a city that is not there finds no stock tile.
    run(add(std::make_unique<HexStockItemTask>(0, 777, bread->getId(), 4, &world)));
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    EXPECT_EQ(sent(E::TASK_ABORT_REQUEST_EVENT).size(), 1u);

    reports.clear();
    addStockTile("apple", next);
    HexItem* apple = makeOn("apple", far);
    drain();
    run(addStock(apple, 1));
    // Replaces the requests collected earlier, so the abort from the first half cannot show up in
    // the check below.
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    EXPECT_TRUE(sent(E::TASK_ABORT_REQUEST_EVENT).empty());
    // Only bread is compared, because the apple was made after the first totals were taken.
    EXPECT_EQ(totals()[static_cast<int32_t>(item_world::itemType("bread"))],
              before.at(static_cast<int32_t>(item_world::itemType("bread"))));
}

TEST_F(ItemMovingExecutorsTest, AFailedWalkDiscardsTheStockTileAndAbortsWhenNoneIsLeft) {
    addStockTile("bread", next);
    addStockTile("bread", far);
    HexItem* bread = makeIn("bread", inventory, 3, 4);
    drain();
    const uint64_t task = addStock(bread, 4);
    // Built but not started, so no real walk runs and the calls below stand in for its outcome.
    // The stock tile is already chosen at this point.
    auto* stock = static_cast<StockItemsExecutor*>(build(task));
    const HexCoord first = stockTask(task)->getTargetPos();
    // The first failed walk moves the task on to the other tile without a report; the second
    // leaves no tile, and only then does the task fail.
    stock->endPath(false);
    EXPECT_TRUE(reports.empty());
    EXPECT_NE(stockTask(task)->getTargetPos(), first);
    stock->endPath(false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
}

TEST_F(ItemMovingExecutorsTest, ACarriedOfTypeStockTakesAnotherCarriedItemOfTheType) {
    addStockTile("bread", next);
    HexItem* first = makeIn("bread", inventory, 3, 4);
    HexItem* second = makeIn("bread", inventory, 4, 2);
    drain();
    const uint64_t task = addStock(first, 2);
    stockTask(task)->setStockCarriedOfType();
    // Erased before the executor is built, so the replacement has to be found from the task alone.
    mover->eraseItem(first->getId());
    drain();
    run(task);
    // The task itself now names the second stack, so whoever reads it later sees the item that was
    // really stocked.
    EXPECT_EQ(stockTask(task)->getItemId(), second->getId());
    EXPECT_EQ(second->getPosTerrain(), next);
}

// ---- free inventory

TEST_F(ItemMovingExecutorsTest, FreeInventoryQueuesStockTasksUntilTheSurplusIsCoveredEachItemOnce) {
    // Gives the worker a task queue of its own, which the executor fills and the test reads.
    world.getCreatureTaskDirector()->addTaskManager(WORKER);
    HexItem* bag = makeIn("leather_bag", inventory, 3);
    HexItem* bread = makeIn("bread", inventory, 4, 2);
    drain();
    HexCreatureTaskManager* queue = world.getCreatureTaskDirector()->getCreatureTaskManager(WORKER);

    // Nothing to free: within the load.
    run(add(std::make_unique<HexFreeInventoryTask>(0, CITY, 10, &world)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    EXPECT_EQ(queue->getNumAvailableTasks(), 0);

    // A surplus beyond every item: the bread first, then the bag, once each.
    reports.clear();
    setEffective(worker, HexCreature::BLOCKED_STAMINA, 90);
    run(add(std::make_unique<HexFreeInventoryTask>(0, CITY, 1000, &world)));
    // The report arrives without a tick: the executor only queues the stock tasks and does not
    // wait for them to be carried out.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    ASSERT_EQ(queue->getNumAvailableTasks(), 2);
    // Each call hands out the next task, so the count is checked first and the order of these two
    // calls decides which is which.
    const auto* firstTask = static_cast<HexStockItemTask*>(tasks->getTask(queue->getAvailableTask()));
    const auto* secondTask = static_cast<HexStockItemTask*>(tasks->getTask(queue->getAvailableTask()));
    // The bread lies in slot 4 and the bag in slot 3, so the order is not simply that of the
    // slots.
    EXPECT_EQ(firstTask->getItemId(), bread->getId());
    EXPECT_EQ(firstTask->getAmount(), 2);
    EXPECT_EQ(secondTask->getItemId(), bag->getId());
}

} // namespace
