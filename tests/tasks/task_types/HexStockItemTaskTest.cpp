// The stock task's choice of stock tile (chosen, re-chosen for one choice,
// discarded for good, fixed), its claim and its deletion watch.
#include "tasks/executors/ExecutorWorldFixture.h"

#include "items/HexItemLibrary.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;

// Each test starts with one apple item in an inventory and no stock tile added by the fixture, so
// the target choice depends on the tiles the test adds.
class HexStockItemTaskTest : public ExecutorWorldTest {
protected:
    void SetUp() override {
        ExecutorWorldTest::SetUp();
        apple = makeIn("apple", inventory, 3, 4);
        appleType = item_world::itemType("apple");
        drain();
    }
    // The cast holds because the id was just given out for a HexStockItemTask. The task manager
    // owns the task, so the pointer is good only while the task is held.
    HexStockItemTask* addStockTask(uint64_t itemId, int32_t amount = 4) {
        const uint64_t id = add(std::make_unique<HexStockItemTask>(0, CITY, itemId, amount, &world));
        return static_cast<HexStockItemTask*>(tasks->getTask(id));
    }
    void addStockTile(const HexCoord& tile) { city->getStockManager()->addStockTile(appleType, tile, true); }

    HexItem* apple = nullptr;
    uint64_t appleType = 0;
    const HexCoord first{3, 3, 1};
    const HexCoord second{8, 8, 1};
};

TEST_F(HexStockItemTaskTest, AFixedTargetIsNeverReChosenNorDiscarded) {
    addStockTile(first);
    HexStockItemTask* task = addStockTask(apple->getId());
    // second was never added as a stock tile, so its staying the target shows that a fixed target
    // bypasses the choice among stock tiles.
    task->setFixedTarget(second);
    EXPECT_TRUE(task->updateTarget(&world));
    EXPECT_FALSE(task->discardStockTile(&world));
    EXPECT_TRUE(task->chooseAnotherStockTile(&world));
    EXPECT_EQ(task->getTargetPos(), second);
    EXPECT_EQ(task->getDescription(), "Stock apple at " + second.toStr());
}

TEST_F(HexStockItemTaskTest, ASingleStockTileIsKeptWhenNoOtherIsLeft) {
    addStockTile(first);
    HexStockItemTask* task = addStockTask(apple->getId());
    // Until updateTarget has run, the target is a default-constructed coordinate, and the
    // description prints it as it is.
    EXPECT_EQ(task->getDescription(), "Stock apple at " + HexCoord().toStr());
    ASSERT_TRUE(task->updateTarget(&world));
    EXPECT_EQ(task->getTargetPos(), first);
    // With first excluded there is nothing to switch to. False here means that no other tile was
    // found, not that the target is lost: the old one stays in place.
    EXPECT_FALSE(task->chooseAnotherStockTile(&world));
    EXPECT_FALSE(task->discardStockTile(&world));
    EXPECT_EQ(task->getTargetPos(), first);
    EXPECT_TRUE(task->hasTargetTile());
}

TEST_F(HexStockItemTaskTest, AnotherTileIsExcludedForOneChoiceADiscardedOneForGood) {
    addStockTile(first);
    addStockTile(second);
    HexStockItemTask* task = addStockTask(apple->getId());
    ASSERT_TRUE(task->updateTarget(&world));
    const HexCoord chosen = task->getTargetPos();
    // Which of the two tiles is chosen first is left open, so the expectations are built from the
    // actual choice.
    const HexCoord other = chosen == first ? second : first;
    ASSERT_TRUE(task->chooseAnotherStockTile(&world));
    EXPECT_EQ(task->getTargetPos(), other);
    // Only the current tile was excluded, so the first one is back.
    ASSERT_TRUE(task->chooseAnotherStockTile(&world));
    EXPECT_EQ(task->getTargetPos(), chosen);
    // Returns true because a replacement exists. From here chosen is out for good, so the next
    // call, which excludes other for one choice, finds nothing; discarding other fails for the
    // same reason and leaves it as the target.
    ASSERT_TRUE(task->discardStockTile(&world));
    EXPECT_EQ(task->getTargetPos(), other);
    EXPECT_FALSE(task->chooseAnotherStockTile(&world));
    EXPECT_FALSE(task->discardStockTile(&world));
    EXPECT_EQ(task->getTargetPos(), other);
}

TEST_F(HexStockItemTaskTest, TheDepositContainerFollowsTheTile) {
    addStockTile(first);
    HexItem* chest = makeOn("wooden_chest", first);
    drain();
    HexStockItemTask* task = addStockTask(apple->getId());
    ASSERT_TRUE(task->updateTarget(&world));
    EXPECT_EQ(task->getTargetContainerId(), chest->getContainerId());
    mover->eraseItem(chest->getId());
    drain();
    // The container id is looked up again on each update: the tile stays first, but with the chest
    // gone the id falls back to 0.
    ASSERT_TRUE(task->updateTarget(&world));
    EXPECT_EQ(task->getTargetPos(), first);
    EXPECT_EQ(task->getTargetContainerId(), 0u);
}

TEST_F(HexStockItemTaskTest, RetargetingMovesTheClaim) {
    HexStockItemTask* task = addStockTask(apple->getId());
    HexItem* other = makeIn("apple", inventory, 4, 2);
    drain();
    EXPECT_EQ(claims->getItemClaim(apple->getId(), CITY), task->getClaimId());
    task->retargetItem(other->getId());
    EXPECT_EQ(task->getItemId(), other->getId());
    EXPECT_EQ(claims->getItemClaim(other->getId(), CITY), task->getClaimId());
    // Another claimant getting the old apple proves that its claim was released, not just that a
    // second one was added. The refusal on the next line shows that the new item is held.
    EXPECT_TRUE(claims->claimItem(apple->getId(), CITY, 999));
    EXPECT_FALSE(claims->claimItem(other->getId(), CITY, 999));
}

TEST_F(HexStockItemTaskTest, ADeletedItemAbortsTheTaskTwentyTicksLaterUnlessAnyCarriedOneWillDo) {
    HexItem* other = makeIn("apple", inventory, 4, 2);
    HexStockItemTask* plain = addStockTask(apple->getId());
    // Both items get deleted, and the two tasks differ in the flag set on the next line, so the
    // single abort expected must come from plain.
    HexStockItemTask* carried = addStockTask(other->getId());
    carried->setStockCarriedOfType();
    const uint64_t plainId = plain->getId();
    // Read before the items are erased, since the abort is timed from the deletion: an item
    // deleted at tick 50 gives an abort at tick 70.
    const uint32_t deleted = now();
    mover->eraseItem(apple->getId());
    mover->eraseItem(other->getId());
    drain();
    collectRequests();
    // Running 30 ticks goes past the 20-tick delay, so a late abort for the carried task would
    // show up in the count as well.
    serverTicks(30);
    collectRequests();
    const auto aborts = sent(HexEvent::TASK_ABORT_REQUEST_EVENT);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].event->getValue<uint64_t>(HexEvent::TASK_ID), plainId);
    EXPECT_EQ(aborts[0].tick, deleted + 20);
}

} // namespace
