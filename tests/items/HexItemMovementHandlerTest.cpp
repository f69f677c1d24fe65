/*
 * Drives the item movement handler through whole and partial moves, merges, nesting, falling items
 * and placement checks, then reads the result back from the world, the containers and the terrain.
 * Tests place items with the fixture's helpers, call the handler, and compare stack sizes, slots
 * and tile lists. Where events matter, a recorder is created for chosen types, and the queue is
 * drained before the recorder is read. Tests that build a scene first also drain and discard the
 * set-up events, so that only the move under test is counted.
 */
#include "ItemWorldFixture.h"

#include "events/HexEvent.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

using namespace item_world;
using flat_world::EventRecorder;

namespace {

// Gives these tests their own suite name while taking all set-up from the shared fixture.
class HexItemMovementHandlerTest : public ItemWorldTest {};

} // namespace

TEST_F(HexItemMovementHandlerTest, MovingPartOfAStackIntoASlotSplitsItOff) {
    HexItem* arrows = makeOn("arrow", ground, 10);
    const uint64_t quiver = addContainer(2);
    EventRecorder events({HexEvent::ITEM_STACK_SPLIT_EVENT});

    // Taking 3 of 10 arrows leaves the original id on the ground with 7 and puts a new item with 3
    // units into slot 0.
    ASSERT_TRUE(mover->moveItem(arrows->getId(), 3, quiver, 0));
    // The split event is read only after the queue is drained.
    drain();
    const uint64_t part = container(quiver)->getItemOnSlot(0);
    ASSERT_NE(part, 0u);
    ASSERT_NE(part, arrows->getId());
    EXPECT_EQ(stackOf(arrows), 7);
    EXPECT_EQ(stackOf(world.getItem(part)), 3);
    EXPECT_EQ(world.getItem(part)->getPosContainerId(), quiver);
    const std::vector<flat_world::Recorded> splits = events.take();
    ASSERT_EQ(splits.size(), 1u);
    // The event links both halves: the old id is the stack that was reduced, the new id is the
    // part split off.
    EXPECT_EQ(splits[0].event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID), arrows->getId());
    EXPECT_EQ(splits[0].event->getValue<uint64_t>(HexEvent::ITEM_ID), part);

    // The whole stack, or more, moves the item itself off the terrain.
    ASSERT_TRUE(mover->moveItem(arrows->getId(), 12, quiver, 1));
    // The request for 12 exceeds the 7 arrows left, so nothing is split and the slot holds the
    // original id.
    EXPECT_EQ(container(quiver)->getItemOnSlot(1), arrows->getId());
    EXPECT_TRUE(itemsAt(ground).empty());
    // The terrain column itself must be empty too, or the item would be listed in two places at
    // once.
    EXPECT_TRUE(terrain->getColumn(HexCoord2d(5, 5)).getItems().empty());
    EXPECT_EQ(arrows->getLocationType(), HexItem::ON_CONTAINER);

    // Nothing moves for a count of 0 or less.
    EXPECT_FALSE(mover->moveItem(arrows->getId(), 0, quiver, 0));
    EXPECT_FALSE(mover->moveItem(arrows->getId(), -4, quiver, 0));
    // Still 7: neither the oversized request nor the two refused ones changed the stack.
    EXPECT_EQ(stackOf(arrows), 7);
}

TEST_F(HexItemMovementHandlerTest, MovingOntoATileMergesIntoItsTopItemFirst) {
    const HexCoord there(6, 5, 1);
    HexItem* top = makeOn("arrow", there, 18);
    HexItem* moving = makeOn("arrow", ground, 5);
    // The top stack holds 18 and is full at 20, so it takes 2 of the 5 arrows. The other 3 stay
    // with the moving item, which is then placed on the tile.
    mover->moveItem(moving->getId(), 5, there, 3);
    EXPECT_EQ(stackOf(top), 20);
    EXPECT_EQ(stackOf(moving), 3);
    // Tile lists run from bottom to top, so the leftover lies after the stack it was merged into.
    EXPECT_EQ(itemsAt(there), (HexColumn::ItemList{top->getId(), moving->getId()}));
    // The last argument of the move becomes the orientation of the item that lands on the tile.
    EXPECT_EQ(moving->getProperty(HexItem::ORIENTATION), 3);
    EXPECT_TRUE(itemsAt(ground).empty());

    // A full top takes nothing; part of a stack splits off onto the tile.
    HexItem* more = makeOn("arrow", ground, 20);
    const HexCoord full(7, 5, 1);
    HexItem* fullTop = makeOn("arrow", full, 20);
    // The full stack absorbs 0, so all 4 units become a new item and the source drops from 20 to
    // 16.
    mover->moveItem(more->getId(), 4, full, 1);
    EXPECT_EQ(stackOf(fullTop), 20);
    EXPECT_EQ(stackOf(more), 16);
    ASSERT_EQ(itemsAt(full).size(), 2u);
    // The split-off part has a new id that the test never received, so it is looked up through its
    // place in the tile list.
    EXPECT_EQ(stackOf(world.getItem(itemsAt(full)[1])), 4);
    EXPECT_EQ(world.getItem(itemsAt(full)[1])->getProperty(HexItem::ORIENTATION), 1);
}

TEST_F(HexItemMovementHandlerTest, OnlyStacksOfOneTypeWithRoomMerge) {
    HexItem* moving = make("arrow", 7);
    HexItem* target = make("arrow", 15);
    // The result is the number of units moved, bounded by the request, the source and the room
    // left: of 10, 7 and 20 - 15 = 5, the smallest is 5.
    EXPECT_EQ(mover->tryItemStacking(moving, target, 10), 5);
    EXPECT_EQ(stackOf(target), 20);
    EXPECT_EQ(stackOf(moving), 2);

    struct Case {
        const char* what;
        HexItem* moving;
        HexItem* target;
        int32_t count;
    };
    HexItem* apples = make("apple", 3);
    HexItem* sword = make("copper_sword");
    HexItem* otherSword = make("copper_sword");
    // These cases depend on the merge above: target is now full at 20, and moving still has 2
    // units to offer. Each row must be refused for the reason it names.
    const Case cases[] = {
        {"another type", moving, apples, 2},
        {"the item itself", apples, apples, 2},
        {"a type that does not stack", sword, otherSword, 1},
        {"a full target", moving, target, 2},
        {"no units", make("apple", 3), apples, 0},
        {"negative units", make("apple", 3), apples, -2},
    };
    for (const Case& c : cases) {
        // Targets are shared between rows, so the size is read again for each one instead of being
        // written into the table.
        const int32_t before = stackOf(c.target);
        EXPECT_EQ(mover->tryItemStacking(c.moving, c.target, c.count), 0) << c.what;
        EXPECT_EQ(stackOf(c.target), before) << c.what;
    }

    // Merging everything erases the moving item.
    HexItem* last = make("apple", 2);
    // Only 2 of the 5 requested units exist. The refused cases left apples at 3, so the merge ends
    // at 5.
    EXPECT_EQ(mover->tryItemStacking(last, apples, 5), 2);
    EXPECT_FALSE(world.isItem(last->getId()));
    EXPECT_EQ(stackOf(apples), 5);
}

TEST_F(HexItemMovementHandlerTest, StackSizeChangesInNestedBagsReachEveryCarrier) {
    HexItem* outer = makeOn("leather_bag", ground);
    // The nesting is outer bag, inner bag in slot 1, then two apples in slot 4 of the inner bag.
    HexItem* inner = makeIn("leather_bag", outer->getContainerId(), 1);
    HexItem* apples = makeIn("apple", inner->getContainerId(), 4, 2);
    EventRecorder events({HexEvent::ITEM_UPDATE_PROPERTY_EVENT, HexEvent::CONTAINER_UPDATE_EVENT});
    drain();
    // Building the bags also raises events, which are thrown away here so that only the stack
    // change is examined.
    events.take();

    mover->updateItemStackSize(apples->getId(), 5);
    drain();
    std::vector<std::pair<uint64_t, uint32_t>> weights;
    const flat_world::Recorded* update = nullptr;
    // Kept in a named vector because update points at one of its entries and is used after the
    // loop.
    std::vector<flat_world::Recorded> seen = events.take();
    for (const flat_world::Recorded& entry : seen) {
        if (entry.type == HexEvent::CONTAINER_UPDATE_EVENT) {
            // Updates of other properties, such as the stack size, are passed over; only weight
            // changes and the container update are kept.
            update = &entry;
        } else if (entry.event->getValue<uint32_t>(HexEvent::ITEM_PROPERTY_TYPE) == HexItem::WEIGHT) {
            weights.emplace_back(entry.event->getValue<uint64_t>(HexEvent::ITEM_ID), HexItem::WEIGHT);
        }
    }
    // The order matters: the weight change starts at the apples and climbs outward, one carrier at
    // a time.
    EXPECT_EQ(weights, (std::vector<std::pair<uint64_t, uint32_t>>{
                           {apples->getId(), HexItem::WEIGHT}, {inner->getId(), HexItem::WEIGHT},
                           {outer->getId(), HexItem::WEIGHT}}));
    ASSERT_NE(update, nullptr);
    // Old and new id are the same, because the slot keeps its occupant and only the stack in it
    // has changed.
    EXPECT_EQ(update->event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID), apples->getId());
    EXPECT_EQ(update->event->getValue<uint64_t>(HexEvent::ITEM_ID), apples->getId());
    // A carrier's weight includes everything nested inside it: 5 for each of the two bags and 5
    // for the five apples.
    EXPECT_EQ(outer->getProperty(HexItem::WEIGHT), 5 + 5 + 5);

    // A size of 0 removes the item from the world and also clears its slot, so no container keeps
    // a dead id.
    mover->updateItemStackSize(apples->getId(), 0);
    EXPECT_FALSE(world.isItem(apples->getId()));
    EXPECT_EQ(container(inner->getContainerId())->getItemOnSlot(4), 0u);
}

TEST_F(HexItemMovementHandlerTest, AContainerIsNeverPutInsideItself) {
    HexItem* bag = makeOn("leather_bag", ground);
    HexItem* pouch = makeIn("leather_bag", bag->getContainerId(), 0);
    // The chain is bag, pouch, purse, each in slot 0 of the one before.
    HexItem* purse = makeIn("leather_bag", pouch->getContainerId(), 0);

    EXPECT_FALSE(mover->moveItem(bag->getId(), 1, bag->getContainerId(), 1)) << "directly";
    // Comparing only the target container with the bag's own would miss this case; the check has
    // to follow the owners upward from purse through pouch to bag.
    EXPECT_FALSE(mover->moveItem(bag->getId(), 1, purse->getContainerId(), 1)) << "two levels down";
    // The direct insert must refuse the loop as well, not just the move.
    EXPECT_FALSE(mover->addItemToContainer(bag->getId(), pouch->getContainerId(), 2));
    EXPECT_EQ(itemsAt(ground), (HexColumn::ItemList{bag->getId()}));
    EXPECT_EQ(container(purse->getContainerId())->getItemOnSlot(1), 0u);

    // An id the world does not hold is never written into a slot or onto a tile.
    EXPECT_FALSE(mover->moveItem(424242, 1, bag->getContainerId(), 5));
    EXPECT_FALSE(mover->addItemToContainer(424242, bag->getContainerId(), 5));
    // The results of these two calls are not looked at; the slot, the tile list and the invalid
    // item are checked below instead.
    mover->moveItem(424242, 1, ground, 0);
    mover->addItemToPos(424242, ground);
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(5), 0u);
    EXPECT_EQ(itemsAt(ground), (HexColumn::ItemList{bag->getId()}));
    // The invalid item is shared, so a place written to it by a failed lookup would show up here
    // as a container id other than 0.
    EXPECT_EQ(HexItem::getInvalidItem()->getPosContainerId(), 0u);

    // Sideways and outward moves are fine.
    EXPECT_TRUE(mover->moveItem(purse->getId(), 1, bag->getContainerId(), 3));
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(3), purse->getId());
    // The move outward must also empty the slot the purse came from.
    EXPECT_EQ(container(pouch->getContainerId())->getItemOnSlot(0), 0u);
}

TEST_F(HexItemMovementHandlerTest, MovingABagReannouncesEverythingInsideDepthFirst) {
    HexItem* bag = makeOn("leather_bag", ground);
    HexItem* pouch = makeIn("leather_bag", bag->getContainerId(), 0);
    HexItem* coin = makeIn("apple", pouch->getContainerId(), 2);
    // The tree is a bag with the pouch in slot 0 and bread in slot 4; the pouch holds the coin in
    // slot 2.
    HexItem* bread = makeIn("bread", bag->getContainerId(), 4);
    const uint64_t chest = addContainer(2);
    EventRecorder events({HexEvent::CONTAINER_UPDATE_EVENT});
    drain();
    events.take();

    mover->moveItem(bag->getId(), 1, chest, 1);
    drain();
    std::vector<std::pair<uint64_t, uint64_t>> seen; // container, item
    for (const flat_world::Recorded& entry : events.take()) {
        seen.emplace_back(entry.event->getValue<uint64_t>(HexEvent::CONTAINER_ID),
                          entry.event->getValue<uint64_t>(HexEvent::ITEM_ID));
    }
    // The moved bag comes first, then its slots in order. The coin precedes the bread because the
    // pouch's contents are finished before the walk returns to the bag's slot 4.
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, uint64_t>>{{chest, bag->getId()},
                                                                {bag->getContainerId(), pouch->getId()},
                                                                {pouch->getContainerId(), coin->getId()},
                                                                {bag->getContainerId(), bread->getId()}}));
}

TEST_F(HexItemMovementHandlerTest, BottomStackItemsSlideUnderTheFixtures) {
    HexItem* bench = makeOn("workbench", ground);
    HexItem* door = makeOn("wooden_door", ground);
    HexItem* sword = makeOn("copper_sword", ground);
    // With bench, door and sword on the tile, index 1 is the gap between bench and door.
    EXPECT_EQ(mover->getBottomStackPositionIndex(ground), 1);
    HexItem* blood = makeOn("blood", ground);
    // Blood was placed last but lands at index 1, which pushes the door and the sword up by one.
    EXPECT_EQ(itemsAt(ground),
              (HexColumn::ItemList{bench->getId(), blood->getId(), door->getId(), sword->getId()}));
}

TEST_F(HexItemMovementHandlerTest, TakingADoorLeafAwayLetsWhatLayOnItFall) {
    const uint64_t doorTile = HexTileLibrary::getInstance()->getTileId("wooden_door_closed");
    HexItem* door = makeOn("wooden_door", ground);
    const HexCoord above = ground + HexCoord(0, 0, 1);
    EXPECT_EQ(terrain->getTile(above).getTypeId(), doorTile) << "the leaf stands as the tile above it";
    HexItem* first = makeOn("apple", above);
    HexItem* second = makeOn("bread", above);
    // One cell higher than the others, to show that each item falls by a single cell.
    HexItem* higher = makeOn("arrow", above + HexCoord(0, 0, 1));

    mover->moveItem(door->getId(), 1, HexCoord(9, 9, 1), 0);
    EXPECT_EQ(terrain->getTile(above).getTypeId(), HexTileLibrary::getInstance()->getAirTileId());
    // The two items keep their order when they land on the tile the door has left.
    EXPECT_EQ(itemsAt(ground), (HexColumn::ItemList{first->getId(), second->getId()}));
    EXPECT_EQ(itemsAt(above), (HexColumn::ItemList{higher->getId()}));
    // The position stored in each item has to follow the tile list, or later moves would search
    // the wrong cell.
    EXPECT_EQ(first->getPosTerrain(), ground);
    EXPECT_EQ(higher->getPosTerrain(), above);
    // The leaf travels with the door: it was placed at height 1, so its tile now stands at height
    // 2.
    EXPECT_EQ(terrain->getTile(HexCoord(9, 9, 2)).getTypeId(), doorTile);
}

TEST_F(HexItemMovementHandlerTest, TerrainChecksForDropsAndFixtures) {
    // Top and bottom faces never open; a side face opens onto air above grass.
    EXPECT_FALSE(mover->getOpenAdjacentColumn(HexCoord(5, 5, 2), HexFace::FACE_TOP));
    EXPECT_FALSE(mover->getOpenAdjacentColumn(HexCoord(5, 5, 2), HexFace::FACE_BOTTOM));
    ASSERT_TRUE(mover->getOpenAdjacentColumn(HexCoord(5, 5, 2), HexFace::FACE_1));
    // FACE_1 leads to the neighbour at x + 1. The drop starts at height 6 and comes to rest at
    // height 1, the walkable cell of column (6, 5).
    EXPECT_EQ(mover->resolveHoleDropTarget(HexCoord(5, 5, 6), HexFace::FACE_1), HexCoord(6, 5, 1));
    EXPECT_FALSE(mover->getOpenAdjacentColumn(HexCoord(5, 5, 0), HexFace::FACE_1)) << "into dirt";
    EXPECT_FALSE(mover->getOpenAdjacentColumn(HexCoord(15, 5, 2), HexFace::FACE_1)) << "off the terrain";

    const uint64_t bench = itemType("workbench");
    const uint64_t pad = itemType("teleport_base");
    EXPECT_TRUE(mover->isPosFreeForItem(bench, ground));
    EXPECT_FALSE(mover->isPosFreeForItem(bench, HexCoord(5, 5, 0))) << "not walkable";
    makeOn("workbench", ground);
    EXPECT_FALSE(mover->isPosFreeForItem(bench, ground)) << "one fixture without a bottom position per cell";
    // The bench blocks a second bench, but neither the pad nor an ordinary item.
    EXPECT_TRUE(mover->isPosFreeForItem(pad, ground));
    EXPECT_TRUE(mover->isPosFreeForItem(itemType("apple"), ground));

    // A tile-item may not leave while a creature stands in its tile.
    HexItem* door = makeOn("wooden_door", HexCoord(8, 8, 1));
    // With no target tile given, the answer rests on the door's present place; the last check
    // repeats this call with a creature in the leaf.
    EXPECT_EQ(mover->verifyTileItemRestrictions(door, std::nullopt, HexCoord()), HexItemMovementHandler::TILE_ITEM_ALLOWED);
    // The target (8, 8, 2) is the tile made by the door at (8, 8, 1), which gets its own result
    // rather than counting as blocked.
    EXPECT_EQ(mover->verifyTileItemRestrictions(door, terrain->getTile(HexCoord(8, 8, 2)), HexCoord(8, 8, 2)),
              HexItemMovementHandler::TILE_ITEM_OWN_TILE);
    EXPECT_EQ(mover->verifyTileItemRestrictions(make("apple"), std::nullopt, HexCoord()),
              HexItemMovementHandler::TILE_ITEM_ALLOWED);
    struct Case {
        const char* what;
        HexCoord target;
        HexItemMovementHandler::TileItemRestriction expected;
    };
    const Case cases[] = {
        {"onto a cell with air above", HexCoord(4, 4, 1), HexItemMovementHandler::TILE_ITEM_ALLOWED},
        {"into the ground", HexCoord(4, 4, 0), HexItemMovementHandler::TILE_ITEM_BLOCKED},
        {"onto a tile a creature holds", HexCoord(3, 4, 1), HexItemMovementHandler::TILE_ITEM_BLOCKED},
    };
    // Must come before the loop, since the third case expects a creature in that cell.
    terrain->addCreatureToTile(900, HexCoord(3, 4, 1));
    for (const Case& c : cases) {
        EXPECT_EQ(mover->verifyTileItemRestrictions(door, terrain->getTile(c.target), c.target), c.expected) << c.what;
    }
    // Nothing may take the leaf while a creature stands in the tile it makes.
    terrain->addCreatureToTile(901, HexCoord(8, 8, 2));
    EXPECT_EQ(mover->verifyTileItemRestrictions(door, std::nullopt, HexCoord()), HexItemMovementHandler::TILE_ITEM_BLOCKED);
}
