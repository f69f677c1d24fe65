/*
 * Checks how a NestContainers creator makes room at a full stock position: it looks for an empty
 * spare container lying in a container at its own stock position, and makes one job that brings
 * the spare over and moves one item into it. The position is remembered until that job ends, so
 * further passes leave it alone. The tests fill chests slot by slot before a pass, then read the
 * job's four subtasks or ask the creator's search methods directly.
 */
#include "tasks/city_tasks/CreatorWorldFixture.h"

#include "tasks/city_tasks/NestContainers.h"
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

// Apples are stocked at (1, 1), bags at (3, 1); the bags in stock lie in a
// chest there, as spares.
class NestContainersTest : public CreatorWorldTest {
protected:
    void SetUp() override {
        CreatorWorldTest::SetUp();
        addRoom("pantry", {at(1, 1)}, {itemType("apple")});
        addRoom("saddlery", {at(3, 1)}, {itemType("leather_bag")});
        for (const char* name : {"apple", "leather_bag"}) {
            // Asking for the stock tiles settles them before any item is laid down, and the size
            // check makes sure each type has a single position.
            ASSERT_EQ(city->getStockManager()->getStockTiles(itemType(name)).size(), 1u) << name;
        }
        // Keeps the id of the chest's container, not of the chest item, because items are put in
        // by container id.
        bagChest = itemOn("wooden_chest", at(3, 1))->getContainerId();
    }
    std::unique_ptr<NestContainers> make() {
        return std::make_unique<NestContainers>(itemList({"leather_bag"}), HAULING, &world, CITY, pool.get());
    }
    // A chest on the tile with every slot filled by one apple; the apples.
    std::vector<uint64_t> fullChest(const HexCoord& tile) {
        const uint64_t chest = itemOn("wooden_chest", tile)->getContainerId();
        std::vector<uint64_t> apples;
        // One apple per slot is enough: a position is full when no slot is free, even if the
        // stacks could still grow.
        for (int32_t slot = 0; slot < container(chest)->getNumSlots(); ++slot) {
            apples.push_back(makeIn("apple", chest, slot)->getId());
        }
        drain();
        return apples;
    }
    // The slot must be free, so a test that needs two spares uses slots 0 and 1.
    HexItem* spareBag(int32_t slot) {
        HexItem* bag = makeIn("leather_bag", bagChest, slot);
        drain();
        return bag;
    }
    uint64_t bagChest = 0;
};

TEST_F(NestContainersTest, AFullPositionGetsASpareContainerAndOneItemMovedIntoIt) {
    const std::vector<uint64_t> apples = fullChest(at(1, 1));
    const HexItem* bag = spareBag(0);
    auto creator = make();
    ASSERT_TRUE(creator->isStockPosFull(at(1, 1)));
    EXPECT_FALSE(creator->isStockPosFull(at(3, 1))) << "the chest of bags has room";

    creator->createTasks();
    ASSERT_EQ(jobs().size(), 1u);
    const uint64_t made = jobs()[0];
    // The order matters: picking an apple frees one slot of the full chest, the bag is stocked
    // into it, and the apple then goes into the bag. Stocked before the bag, the apple could take
    // the freed slot back.
    EXPECT_EQ(kinds(made), (std::vector<T::TaskType>{T::PICK_ITEM, T::PICK_ITEM, T::STOCK_ITEM, T::STOCK_ITEM}));
    EXPECT_EQ(job(made)->getTaskClass(), HAULING);
    EXPECT_EQ(subtask<HexPickItemTask>(made, 0)->itemId, bag->getId());
    const uint64_t moved = subtask<HexPickItemTask>(made, 1)->itemId;
    // Any apple of the chest will do, as all lie at the same depth.
    EXPECT_TRUE(std::find(apples.begin(), apples.end(), moved) != apples.end());
    EXPECT_EQ(subtask<HexStockItemTask>(made, 2)->getItemId(), bag->getId());
    EXPECT_EQ(subtask<HexStockItemTask>(made, 2)->getTargetPos(), at(1, 1));
    EXPECT_EQ(subtask<HexStockItemTask>(made, 3)->getItemId(), moved);
    EXPECT_EQ(subtask<HexStockItemTask>(made, 3)->getTargetPos(), at(1, 1));
    EXPECT_EQ(claims->getItemClaim(bag->getId(), CITY), made);
    EXPECT_EQ(creator->getNestPositions(), std::set<HexCoord>{at(1, 1)});

    // In progress until the job ends, whatever its outcome.
    spareBag(1);
    // A second spare is at hand, so the lack of a second job comes from the position being in
    // progress and not from a lack of bags.
    creator->createTasks();
    EXPECT_EQ(jobs().size(), 1u);
    end(made);
    EXPECT_TRUE(creator->getNestPositions().empty());
    creator->createTasks();
    // Ending the job by hand moved nothing, so the chest is still full and the next pass makes a
    // new job for it.
    EXPECT_EQ(jobs().size(), 1u);
}

TEST_F(NestContainersTest, NoJobWithoutAnEmptySpareInAContainerSlot) {
    // The position does need a container, which leaves the spare as the only reason for making no
    // job.
    fullChest(at(1, 1));
    auto creator = make();
    // A bag that holds something is no spare.
    HexItem* used = spareBag(0);
    makeIn("apple", used->getContainerId(), 0);
    drain();
    EXPECT_EQ(creator->findSpareContainer(), 0u) << "the only bag holds an apple";
    // A bag lying loose on the stock tile is no spare either.
    itemOn("leather_bag", at(3, 1));
    EXPECT_EQ(creator->findSpareContainer(), 0u) << "the other bag lies on the ground";
    creator->createTasks();
    EXPECT_TRUE(jobs().empty());
}

TEST_F(NestContainersTest, TwoFullPositionsInOnePassGetTwoSpares) {
    addRoom("larder", {at(5, 1)}, {itemType("bread")});
    // Called for its effect: it settles the larder's stock tile before the chest is placed there.
    // The result is not needed.
    city->getStockManager()->getStockTiles(itemType("bread"));
    fullChest(at(1, 1));
    // The chest is filled with apples although the larder stocks bread; for a full position the
    // type of the contents does not matter.
    fullChest(at(5, 1));
    const uint64_t first = spareBag(0)->getId();
    const uint64_t second = spareBag(1)->getId();
    auto creator = make();
    creator->createTasks();
    ASSERT_EQ(jobs().size(), 2u);
    std::set<uint64_t> spares;
    for (uint64_t id : jobs()) spares.insert(subtask<HexPickItemTask>(id, 0)->itemId);
    // Nothing has been carried between the two jobs, so both bags still lie in stock. The second
    // job must nevertheless pass over the bag taken by the first.
    EXPECT_EQ(spares, (std::set<uint64_t>{first, second}));
}

TEST_F(NestContainersTest, RoomInsideANestedContainerCountsAndTheShallowestItemMoves) {
    // A chest whose slots all hold bags: full only when every bag is full.
    const uint64_t chest = itemOn("wooden_chest", at(1, 1))->getContainerId();
    std::vector<uint64_t> bags;
    for (int32_t slot = 0; slot < container(chest)->getNumSlots(); ++slot) {
        // Container ids again, so that the bags can be filled below.
        bags.push_back(makeIn("leather_bag", chest, slot)->getContainerId());
    }
    drain();
    auto creator = make();
    // Every slot of the chest itself is taken here, so looking at the outer container alone would
    // wrongly report the position as full.
    EXPECT_FALSE(creator->isStockPosFull(at(1, 1))) << "the bags have room";

    std::set<uint64_t> inBags;
    for (uint64_t bag : bags) {
        for (int32_t slot = 0; slot < container(bag)->getNumSlots(); ++slot) {
            inBags.insert(makeIn("apple", bag, slot)->getId());
        }
    }
    drain();
    EXPECT_TRUE(creator->isStockPosFull(at(1, 1)));
    // The bags lie higher than the apples but are not chosen: the search passes over the nested
    // containers themselves and takes an item from inside one.
    EXPECT_TRUE(inBags.contains(creator->findItemToMove(at(1, 1)))) << "an apple one level down";
    EXPECT_EQ(creator->findItemToMove(at(9, 9)), 0u) << "nothing on the tile";
}

} // namespace
