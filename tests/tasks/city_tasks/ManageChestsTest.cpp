/*
 * Checks how a ManageChests creator keeps chests where they belong. Items placed on the city's
 * cells are announced by events, from which the creator collects misplaced chests, positions
 * already covered by a container and positions that ask for one. A pass then turns misplaced
 * chests into batches of pick and stock tasks, and a request into a job that carries an empty
 * chest from stock to the position. The tests create the creator first, place items, read the
 * collected sets and only then run a pass, so collecting and job making are checked apart.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "events/EventHandler.h"
#include "tasks/city_tasks/ManageChests.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexPickItemTask.h"
#include "tasks/task_types/HexStockItemTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using creator_world::at;
using creator_world::CITY;
using creator_world::CreatorWorldTest;
using creator_world::HAULING;
using item_world::itemType;
using T = HexTask;

// The three stock rooms have one tile each, so every stock position is known in advance: chests at
// (1, 1), apples at (3, 1), bread at (3, 2).
class ManageChestsTest : public CreatorWorldTest {
protected:
    void SetUp() override {
        CreatorWorldTest::SetUp();
        chest = itemType("wooden_chest");
        addRoom("storage", {at(1, 1)}, {chest});
        addRoom("pantry", {at(3, 1)}, {itemType("apple")});
        addRoom("bakery", {at(3, 2)}, {itemType("bread")});
        // The city's open ground, where chests do not belong.
        std::set<HexCoord> yard;
        // The yard covers q from 5 to 12 and r from 5 to 9 and stocks nothing. The loose chests of
        // the tests lie in it, while (14, 14) is outside every room.
        for (int q = 5; q < 13; ++q) {
            for (int r = 5; r < 10; ++r) yard.insert(at(q, r));
        }
        addRoom("yard", yard);
        // Stock tiles chosen now, so that what lands there later is counted.
        ASSERT_EQ(city->getStockManager()->getStockTiles(chest), std::set<HexCoord>{at(1, 1)});
        ASSERT_EQ(city->getStockManager()->getStockTiles(itemType("apple")), std::set<HexCoord>{at(3, 1)});
        ASSERT_EQ(city->getStockManager()->getStockTiles(itemType("bread")), std::set<HexCoord>{at(3, 2)});
        // From now on the city reports the items placed on and taken off its cells.
        city->initialize();
    }
    std::unique_ptr<ManageChests> manager(const std::vector<std::string>& chestTypes = {"wooden_chest"}) {
        return std::make_unique<ManageChests>(itemList(chestTypes), HAULING, &world, CITY, pool.get());
    }
    // The items of the job's subtasks of the kind, in order.
    std::vector<uint64_t> moved(uint64_t jobId, T::TaskType kind) const {
        // Each kind of task keeps its item in its own class, hence one cast per kind. A kind other
        // than these three gives an empty list.
        std::vector<uint64_t> found;
        for (uint64_t id : job(jobId)->getAllTasks()) {
            const T* task = tasks->getTask(id);
            if (task->getTaskType() != kind) continue;
            if (kind == T::PICK_ITEM) found.push_back(static_cast<const HexPickItemTask*>(task)->itemId);
            if (kind == T::STOCK_ITEM) found.push_back(static_cast<const HexStockItemTask*>(task)->getItemId());
            if (kind == T::DROP_ITEM) found.push_back(static_cast<const HexDropItemsTask*>(task)->itemId);
        }
        return found;
    }
    uint64_t chest = 0;
};

TEST_F(ManageChestsTest, AChestIsMisplacedOnlyAwayFromItsStockAndFromAStockTileWithItsContainer) {
    auto creator = manager();
    const HexItem* stocked = itemOn("wooden_chest", at(1, 1));
    const HexItem* onOtherStock = itemOn("wooden_chest", at(3, 1));
    const HexItem* loose = itemOn("wooden_chest", at(6, 6));
    itemOn("wooden_chest", at(14, 14)); // outside the city: never announced
    // The chest on the pantry's tile is not misplaced although chests are stocked elsewhere: it
    // serves as the container of that stock position. The one at (1, 1) is at home and counts as
    // neither misplaced nor covering.
    EXPECT_EQ(creator->getMisplacedChests(), std::set<uint64_t>{loose->getId()});
    EXPECT_EQ(creator->getCoveredPositions(), std::set<HexCoord>{onOtherStock->getPosTerrain()});
    EXPECT_FALSE(creator->getCoveredPositions().contains(stocked->getPosTerrain()));

    // A chest inside a container, or an id no item has, changes nothing.
    creator->checkItemPosition(987654);
    HexItem* inBag = make("wooden_chest");
    // Inside a container the chest has no tile of its own to be judged by, so the count stays at
    // the one loose chest.
    mover->addItemToContainer(inBag->getId(), addContainer(2), 0);
    creator->checkItemPosition(inBag->getId());
    EXPECT_EQ(creator->getMisplacedChests().size(), 1u);

    // A chest that leaves the city before the pass gets no task.
    EventHandler::addEvent(HexEvent::makeItemRemovedFromCityEvent(loose->getId(), chest, CITY, at(6, 6)));
    drain();
    creator->createTasks();
    EXPECT_TRUE(jobs().empty());
}

TEST_F(ManageChestsTest, MisplacedChestsAreBatchedWithTheirNeighboursOfTheSameType) {
    auto creator = manager({"wooden_chest", "leather_bag"});
    const uint64_t head = itemOn("wooden_chest", at(6, 6))->getId();
    const uint64_t near = itemOn("wooden_chest", at(7, 6))->getId();
    const uint64_t bag = itemOn("leather_bag", at(6, 7))->getId(); // close, of another type
    const uint64_t edge = itemOn("wooden_chest", at(8, 8))->getId(); // distance 4
    // It is 5 from the head but 4 from the chest at (7, 6). That it gets a job of its own shows
    // that the distance is measured from the head of a batch and does not chain from neighbour to
    // neighbour.
    const uint64_t far = itemOn("wooden_chest", at(11, 6))->getId(); // distance 5
    ASSERT_EQ(creator->getMisplacedChests().size(), 5u);

    creator->createTasks();
    const std::vector<uint64_t> made = jobs();
    ASSERT_EQ(made.size(), 3u) << "every misplaced chest is handled in one pass";
    // All picks come before all stock tasks, so the whole batch is gathered in one trip. The
    // subtasks are independent: one chest that cannot be had does not stop the others.
    EXPECT_EQ(kinds(made[0]), (std::vector<T::TaskType>{T::PICK_ITEM, T::PICK_ITEM, T::PICK_ITEM, T::STOCK_ITEM,
                                                         T::STOCK_ITEM, T::STOCK_ITEM}));
    EXPECT_EQ(moved(made[0], T::PICK_ITEM), (std::vector<uint64_t>{head, near, edge}));
    EXPECT_EQ(moved(made[0], T::STOCK_ITEM), (std::vector<uint64_t>{head, near, edge}));
    EXPECT_TRUE(job(made[0])->areTasksIndependent());
    EXPECT_EQ(job(made[0])->getTaskClass(), HAULING);
    EXPECT_EQ(moved(made[1], T::PICK_ITEM), std::vector<uint64_t>{bag});
    EXPECT_EQ(moved(made[2], T::PICK_ITEM), std::vector<uint64_t>{far});
    EXPECT_EQ(claims->getItemClaim(head, CITY), made[0]);
    EXPECT_TRUE(creator->getMisplacedChests().empty());

    // A stock task that ends with its chest still lying away from its place
    // finds the chest again at once.
    end(job(made[2])->getAllTasks().back());
    EXPECT_EQ(creator->getMisplacedChests(), std::set<uint64_t>{far});
}

TEST_F(ManageChestsTest, AStockPositionWithoutAContainerGetsAnEmptyChestFromStock) {
    auto creator = manager();
    // Two chests share the stock tile, one with an apple inside and one empty. The full one comes
    // first, so taking simply the first chest in stock would be noticed.
    const HexItem* full = itemOn("wooden_chest", at(1, 1));
    makeIn("apple", full->getContainerId(), 0);
    const HexItem* empty = itemOn("wooden_chest", at(1, 1, 2));
    drain();
    // Without a counted chest in stock the request would wait and the job below would not be made.
    ASSERT_GT(city->getStockManager()->getCurrentStock(chest), 0);
    EXPECT_TRUE(creator->getChestRequests().empty());

    itemOn("apple", at(3, 1));
    itemOn("apple", at(3, 1));
    EXPECT_EQ(creator->getChestRequests(), std::set<HexCoord>{at(3, 1)});
    // A requested position counts as covered at once, before any chest arrives, so the second
    // apple adds no second request.
    EXPECT_EQ(creator->getCoveredPositions(), std::set<HexCoord>{at(3, 1)});

    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t made = jobs()[0];
    EXPECT_EQ(kinds(made), (std::vector<T::TaskType>{T::PICK_ITEM, T::DROP_ITEM}));
    EXPECT_FALSE(job(made)->areTasksIndependent()) << "nothing to drop without the chest";
    EXPECT_EQ(moved(made, T::PICK_ITEM), std::vector<uint64_t>{empty->getId()});
    // The chest is dropped at the exact position of the request; a stock task would have to choose
    // a place by the item's type instead.
    EXPECT_EQ(subtask<HexDropItemsTask>(made, 1)->targetPos, at(3, 1));
    EXPECT_TRUE(creator->getChestRequests().empty());
}

TEST_F(ManageChestsTest, RequestsAreServedOnePerPassSmallestFirstAndWaitForAChestInStock) {
    auto creator = manager();
    // The bread is placed first, yet (3, 1) is served first below: requests go by the order of
    // their positions, not by their age.
    itemOn("bread", at(3, 2));
    itemOn("apple", at(3, 1));
    itemOn("apple", at(3, 1)); // the same position: nothing more
    EXPECT_EQ(creator->getChestRequests(), (std::set<HexCoord>{at(3, 1), at(3, 2)}));

    creator->createTasks();
    EXPECT_TRUE(jobs().empty()) << "no chest in stock: the requests wait";
    EXPECT_EQ(creator->getChestRequests().size(), 2u);

    // One chest for each of the two requests, so the second pass is not held up by a lack of
    // stock.
    itemOn("wooden_chest", at(1, 1));
    itemOn("wooden_chest", at(1, 1, 2));
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(subtask<HexDropItemsTask>(jobs()[0], 1)->targetPos, at(3, 1));
    // A single pass served one request and kept the other, although a second chest was at hand.
    EXPECT_EQ(creator->getChestRequests(), std::set<HexCoord>{at(3, 2)});
    creator->createTasks();
    EXPECT_EQ(jobs().size(), 2u);
    EXPECT_TRUE(creator->getChestRequests().empty());
}

TEST_F(ManageChestsTest, WhileAConditionFailsPassesStillExamineAndCollect) {
    auto creator = manager();
    bool holds = false;
    // The condition reads the local flag by reference, so changing the flag later opens the
    // creator without registering anything new.
    creator->conditions.push_back([&holds] { return holds; });
    itemOn("wooden_chest", at(6, 6));
    itemOn("apple", at(3, 1));
    ticks(ManageChests::PASS_PERIOD);
    EXPECT_TRUE(jobs().empty());
    // The failed condition holds back the jobs but not the collecting, so nothing placed in the
    // meantime is lost.
    EXPECT_EQ(creator->getMisplacedChests().size(), 1u);
    EXPECT_EQ(creator->getChestRequests().size(), 1u);

    holds = true;
    ticks(ManageChests::PASS_PERIOD);
    // The loose chest at (6, 6) is not in stock, so it cannot answer the request at (3, 1) in this
    // pass.
    EXPECT_EQ(jobs().size(), 1u) << "the stock task; no chest in stock for the request";
    EXPECT_TRUE(creator->getMisplacedChests().empty());
}

} // namespace
