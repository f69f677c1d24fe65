// The item grabber's place searches and the requests it sends, checked
// against the item movement handler that performs them.
#include "executors/ExecutorWorldFixture.h"

#include "tasks/ItemGrabber.h"

#include <gtest/gtest.h>

namespace {

using executor_world::ExecutorWorldTest;
using E = HexEvent;

// Adds nothing to the shared fixture; the class only gives these tests a suite name of their own.
class ItemGrabberTest : public ExecutorWorldTest {};

TEST_F(ItemGrabberTest, AFreeSlotOfTheOuterContainerWinsOverCarriedContainers) {
    // The bag in slot 3 and the apples in 4 and 5 leave slot 1 as the expected answer. Nothing is
    // put in slot 0 here, yet neither search below is expected to offer it.
    HexItem* bag = makeIn("leather_bag", inventory, 3);
    makeIn("apple", inventory, 4);
    makeIn("apple", inventory, 5);
    drain();
    // A free hand of the inventory comes before the bag's slots.
    EXPECT_EQ(ItemGrabber::getGrabTargetContainer(inventory, HexItem::INVENTORY_SLOT, &world),
              ItemGrabber::ContainerSlot(inventory, 1));
    // With 1, 2 and 6 filled as well, slots 1 to 6 are all occupied, so the search has to go on
    // into the bag, whose slot 0 is still empty.
    makeIn("apple", inventory, 1);
    makeIn("apple", inventory, 2);
    makeIn("apple", inventory, 6);
    drain();
    EXPECT_EQ(ItemGrabber::getGrabTargetContainer(inventory, HexItem::INVENTORY_SLOT, &world),
              ItemGrabber::ContainerSlot(bag->getContainerId(), 0));
    // The apple in slot 4 plays the item that looks for a place. Asking the inner search directly
    // must give the same slot as the full search.
    EXPECT_EQ(ItemGrabber::getInnerContainerFreeSlot(inventory, container(inventory)->getItemOnSlot(4), &world),
              ItemGrabber::ContainerSlot(bag->getContainerId(), 0));
}

TEST_F(ItemGrabberTest, AMergeOfEightBreadIntoAStackOfFiveAsksForFiveAndComesBackForTheRest) {
    HexItem* held = makeIn("bread", inventory, 3, 5);
    HexItem* loose = makeOn("bread", ground, 8);
    drain();
    const auto before = totals();
    // False tells the caller that the grab is not finished. The held stack of 5 takes 5 more and
    // stands at 10, so 8 - 5 = 3 stay on the ground for a second call.
    EXPECT_FALSE(ItemGrabber::grabItem(worker, loose, 8, &world));
    drain();
    EXPECT_EQ(stackOf(held), 10);
    EXPECT_EQ(stackOf(loose), 3);
    // No stack has room now: the rest goes to a free slot.
    EXPECT_TRUE(ItemGrabber::grabItem(worker, loose, 3, &world));
    drain();
    // This time the loose stack itself changes place instead of being merged into another, so the
    // same pointer now reports a container.
    EXPECT_EQ(loose->getLocationType(), HexItem::ON_CONTAINER);
    EXPECT_EQ(totals(), before);
}

TEST_F(ItemGrabberTest, DepositSendsNothingForATerrainItemAndDropsAtTheFeetWithoutAPlace) {
    // The box has a single slot and the apple takes it, which leaves no place for the hatchet
    // further down.
    const uint64_t box = addContainer(1);
    makeIn("apple", box, 0);
    for (int32_t slot = 0; slot < 6; ++slot) makeIn("wheat", inventory, slot, 20);
    makeIn("copper_hatchet", inventory, 6);
    HexItem* loose = makeOn("leather", ground);
    drain();
    collectRequests();
    // An item on the terrain is not deposited.
    EXPECT_TRUE(ItemGrabber::depositItem(worker, loose, 1, box, &world));
    drain();
    collectRequests();
    EXPECT_TRUE(sent(E::ITEM_SWAP_REQUEST_EVENT).empty());
    EXPECT_TRUE(sent(E::ITEM_DROP_REQUEST_EVENT).empty());

    const HexItem* hatchet = world.getItem(container(inventory)->getItemOnSlot(6));
    // The result is true here just as for the ignored terrain item, so it does not tell a deposit
    // from a drop. Only the recorded requests do.
    EXPECT_TRUE(ItemGrabber::depositItem(worker, hatchet, 1, box, &world));
    drain();
    collectRequests();
    ASSERT_EQ(sent(E::ITEM_DROP_REQUEST_EVENT).size(), 1u);
    const HexEvent& drop = *sent(E::ITEM_DROP_REQUEST_EVENT)[0].event;
    EXPECT_EQ(drop.getValue<HexCoord>(E::TARGET_POS), worker->getPos());
    EXPECT_EQ(drop.getValue<int32_t>(E::TILE_FACE), 6);
}

TEST_F(ItemGrabberTest, ATwoHandedItemFreesTheOtherHandIntoACarriedBag) {
    HexItem* hatchet = makeIn("copper_hatchet", inventory, 2);
    HexItem* bag = makeIn("leather_bag", inventory, 3);
    drain();
    // The two-handed item is meant for slot 1, so the hand to free is slot 2, where the hatchet
    // is.
    EXPECT_EQ(ItemGrabber::getHandToFreeForTwoHandedItem(inventory, 1, &world), 2);
    ItemGrabber::freeHandForTwoHandedItem(worker, inventory, 1, &world);
    drain();
    EXPECT_EQ(hatchet->getPosContainerId(), bag->getContainerId());
    // -1 means that no hand needs freeing, as slot 2 is empty now.
    EXPECT_EQ(ItemGrabber::getHandToFreeForTwoHandedItem(inventory, 1, &world), -1);

    // With the bag full, the hand stays as it is.
    HexItem* other = makeIn("copper_hatchet", inventory, 2);
    // Counting starts at 1 because the first hatchet already lies in the bag's slot 0.
    for (int32_t slot = 1; slot < container(bag->getContainerId())->getNumSlots(); ++slot) {
        makeIn("apple", bag->getContainerId(), slot);
    }
    drain();
    ItemGrabber::freeHandForTwoHandedItem(worker, inventory, 1, &world);
    drain();
    EXPECT_EQ(other->getPosContainerId(), inventory);
}

TEST_F(ItemGrabberTest, TheTargetContainerOfATileIsTheFirstContainerThereWithAFreeGenericSlot) {
    const HexCoord tile = ground + HexCoord(1, 0, 0);
    // 0 stands for no container; nothing has been put on this tile yet.
    EXPECT_EQ(ItemGrabber::getTargetContainer(tile, &world), 0u);
    HexItem* chest = makeOn("wooden_chest", tile);
    drain();
    EXPECT_EQ(ItemGrabber::getTargetContainer(tile, &world), chest->getContainerId());
    // Filling each slot takes the chest out of the search, so the answer goes back to 0 although
    // the chest still stands there.
    for (int32_t slot = 0; slot < container(chest->getContainerId())->getNumSlots(); ++slot) {
        makeIn("wheat", chest->getContainerId(), slot, 20);
    }
    drain();
    EXPECT_EQ(ItemGrabber::getTargetContainer(tile, &world), 0u);
}

TEST_F(ItemGrabberTest, ClearingWithGrabAsksForTheTileItemsOnly) {
    const HexCoord cleared = ground + HexCoord(1, 0, 0);
    HexItem* door = makeOn("leather", cleared);
    // The TILE_ID property is what makes the leather count as a tile item. The apple on the same
    // tile gets none and must be left alone.
    door->setProperty(HexItem::TILE_ID, static_cast<int32_t>(flat_world::tileId("grass")));
    makeOn("apple", cleared);
    drain();
    collectRequests();
    ItemGrabber::removeTileItemsFromPos(worker, cleared, true, false, &world);
    drain();
    collectRequests();
    const auto picks = sent(E::ITEM_PICK_REQUEST_EVENT);
    // One pick, for the door's id, and no drag: the apple got no request of either kind.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].event->getValue<uint64_t>(E::ITEM_ID), door->getId());
    EXPECT_TRUE(sent(E::ITEM_DRAG_REQUEST_EVENT).empty());
}

} // namespace
