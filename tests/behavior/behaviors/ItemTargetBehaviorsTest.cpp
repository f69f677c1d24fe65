// The item target setters and the behaviours that act on an item target: the
// choice among the listed items reported near (closest on the terrain, ties
// to the lowest id, a choice kept while it is a candidate, unreachable items
// set aside and retried), the named target they publish, and the pick, swap
// and use requests the actions post once the item is within reach.
#include "ActionBehaviorTestSupport.h"

#include "behavior/HexItemTargetManager.h"
#include "behavior/behaviors/BehaviorEquipItem.h"
#include "behavior/behaviors/BehaviorGrabFromContainer.h"
#include "behavior/behaviors/BehaviorGrabItem.h"
#include "behavior/behaviors/BehaviorSetInventoryItemTarget.h"
#include "behavior/behaviors/BehaviorSetItemEquipTarget.h"
#include "behavior/behaviors/BehaviorSetItemGrabTargetFromDiet.h"
#include "behavior/behaviors/BehaviorSetItemTarget.h"
#include "behavior/behaviors/BehaviorStockItemTarget.h"
#include "behavior/behaviors/BehaviorUseItemTarget.h"

namespace {

using namespace action_test;
using CS = HexContainer;

// The helpers work at two ends. enters and leaves hand proximity reports straight to a setter, so
// a test decides which items count as near and in what order. announce posts a named target as a
// setter would, so the acting behaviours can be tested without one.
class ItemTargetBehaviorsTest : public ActionBehaviorTest {
protected:
    static void enters(uint64_t item, BehaviorSetItemTarget* setter) {
        // The event is owned here and lent to the setter as a raw pointer. The drain afterwards
        // delivers whatever the setter posted in response.
        auto event = E::makeItemEnterProximityEvent(item);
        setter->processItemProximityEvent(event.get());
        drain();
    }
    static void leaves(uint64_t item, BehaviorSetItemTarget* setter) {
        auto event = E::makeItemLeftProximityEvent(item);
        setter->processItemProximityEvent(event.get());
        drain();
    }
    // Unlike the proximity reports this goes through the event queue, so it also tests the
    // behaviour's own subscription.
    static void noPath(uint64_t item) { post(E::makePathToItemNotFoundEvent(SELF, item)); }
    // Reads what the world holds under the name, not what the setter has chosen. The two differ
    // until the setter runs.
    uint64_t published(const std::string& name) const {
        return world.getItemTargetManager()->getItemTarget(SELF, nameId(name));
    }
    static void announce(const std::string& name, uint64_t item) {
        post(E::makeItemTargetSetEvent(SELF, nameId(name), item));
    }
};

TEST_F(ItemTargetBehaviorsTest, SetterChoosesTheClosestListedItemKeepsItAndSetsUnreachableOnesAside) {
    const uint64_t apples = listOf({"apple"});
    HexItem* far = makeOn("apple", HexCoord(8, 12, 1));   // 4 columns
    HexItem* east = makeOn("apple", HexCoord(10, 8, 1));  // 2 columns
    HexItem* west = makeOn("apple", HexCoord(6, 8, 1));   // 2 columns, higher id
    HexItem* sword = makeOn("copper_sword", HexCoord(9, 8, 1));
    // Radius 0: the world's own detector reports nothing; the test does.
    auto* setter = adopt(std::make_unique<BehaviorSetItemTarget>(&world, apples, nameId("food"), 0));
    EXPECT_TRUE(takeReports().empty()) << "silent until something is reported near";

    // The sword is the nearest item of all, one column away, so leaving it out can only be due to
    // the list.
    enters(sword->getId(), setter);
    EXPECT_TRUE(setter->getCandidates().empty()) << "not on the list";
    enters(far->getId(), setter);
    EXPECT_EQ(setter->getChosenItem(), far->getId()) << "the first announced becomes the choice";
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    // West is reported before east although east has the lower id, so the later choice of east
    // cannot come from the order of the reports.
    enters(west->getId(), setter);
    enters(east->getId(), setter);
    EXPECT_EQ(setter->getChosenItem(), far->getId()) << "a closer candidate never displaces the choice";
    EXPECT_TRUE(takeReports().empty());

    // The failure moves the far apple from the candidates to the unreachable items and forces a
    // new choice. East and west both lie 2 columns away, so the lower id decides. The score is
    // reported as 1 again, because the new choice has yet to be published.
    noPath(far->getId());
    EXPECT_EQ(setter->getChosenItem(), east->getId()) << "closest remaining, ties to the lowest id";
    EXPECT_EQ(setter->getUnreachableItems(), std::set<uint64_t>{far->getId()});
    EXPECT_EQ(takeReports(), std::vector<int>{1});

    setter->start();
    drain();
    EXPECT_EQ(published("food"), east->getId());
    EXPECT_EQ(takeReports(), std::vector<int>{-1});
    ASSERT_EQ(takeRequests(E::ITEM_TARGET_SET_EVENT).size(), 1u);

    noPath(east->getId());
    EXPECT_EQ(published("food"), west->getId()) << "while running, a new choice is published at once";
    // With west set aside too there is no candidate left. The name is not cleared to 0 in that
    // case, so an acting behaviour would still see west as its target.
    noPath(west->getId());
    EXPECT_EQ(published("food"), west->getId()) << "the last unreachable item stays published";
    EXPECT_TRUE(setter->getCandidates().empty());
    // All three apples are set aside by now, at distances 4, 2 and 2. The retry after 1000 ticks
    // picks east by the same rule as before, and since the setter is still running it is published
    // without a start.
    runUntil(now() + 1000);
    EXPECT_EQ(setter->getChosenItem(), east->getId()) << "retried: the closest unreachable item comes back";
    EXPECT_EQ(published("food"), east->getId());

    // Leaving removes the item altogether, from the unreachable ones as well, so a retry cannot
    // bring back something that is no longer near. West at 2 columns then beats the far apple at
    // 4.
    leaves(east->getId(), setter);
    EXPECT_EQ(setter->getChosenItem(), west->getId());
    EXPECT_FALSE(setter->getUnreachableItems().count(east->getId()));
}

TEST_F(ItemTargetBehaviorsTest, SetterSkipsCarriedItemsAndCountsLevelsInTheDistance) {
    const uint64_t inventory = giveInventory({CS::HAND_SLOT, CS::HAND_SLOT});
    const uint64_t apples = listOf({"apple"});
    HexItem* carried = makeIn("apple", inventory, 0);
    HexItem* high = makeOn("apple", HexCoord(8, 9, 4)); // 1 column, 3 levels
    HexItem* flat = makeOn("apple", HexCoord(10, 9, 1)); // 3 columns
    auto* setter = adopt(std::make_unique<BehaviorSetItemTarget>(&world, apples, nameId("food"), 15));
    // The choice is asked for directly with a given set, so no proximity reports are needed. With
    // nothing but a carried item in the set the answer is 0.
    EXPECT_EQ(setter->getClosestItem({carried->getId()}), 0u);
    // Columns and levels add up: the high apple is 1 + 3 = 4 away and the flat one 3 + 0 = 3, so
    // flat wins. Comparing columns alone would have preferred the high one.
    EXPECT_EQ(setter->getClosestItem({carried->getId(), high->getId(), flat->getId()}), flat->getId());
}

TEST_F(ItemTargetBehaviorsTest, EquipSetterChoosesOnlyWhileAHandIsFree) {
    const uint64_t inventory = giveInventory({CS::HEAD_SLOT, CS::HAND_SLOT, CS::HAND_SLOT});
    const uint64_t weapons = listOf({"copper_sword"});
    HexItem* sword = makeOn("copper_sword", HexCoord(9, 8, 1));
    auto* setter = adopt(std::make_unique<BehaviorSetItemEquipTarget>(&world, weapons, nameId("weapon")));
    enters(sword->getId(), setter);
    EXPECT_EQ(setter->getChosenItem(), sword->getId());
    // Slot 0 is for the head, so the first free hand is slot 1. The kind passed in is the item's
    // own slot kind, which is matched against the slots of the container.
    EXPECT_EQ(setter->getEquipTargetContainer(inventory, HexItem::HAND_SLOT), std::make_pair(inventory, 1));

    makeIn("copper_sword", inventory, 1);
    makeIn("copper_sword", inventory, 2);
    takeReports();
    // Both swords were put in place without an update. This one names no item lost or gained and
    // just makes the setter look at the hands again.
    inventoryUpdate(0, 0);
    EXPECT_EQ(setter->getChosenItem(), 0u) << "no free hand";
    // Losing the choice asks for a run, just as gaining one does, because the name has to be set
    // to 0 before others stop acting on it.
    EXPECT_EQ(takeReports(), std::vector<int>{1}) << "the dropped choice is published by the next run";
}

TEST_F(ItemTargetBehaviorsTest, DietSetterReadsTheCreaturesDietAtEachReport) {
    giveInventory({CS::HAND_SLOT});
    HexItem* apple = makeOn("apple", HexCoord(9, 8, 1));
    HexItem* meat = makeOn("raw_meat", HexCoord(7, 8, 1));
    auto* setter = adopt(std::make_unique<BehaviorSetItemGrabTargetFromDiet>(&world, nameId("food"), 1));
    // The diet is set after the setter was built, so the result shows that it is read when an item
    // is reported and not at construction. It holds the id of an item list and is written to both
    // property layers.
    for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
        self->setProperty(C::DIET, static_cast<int32_t>(listOf({"raw_meat"})), layer);
    }
    // The apple comes first and would have become the choice if the diet did not reject it.
    enters(apple->getId(), setter);
    enters(meat->getId(), setter);
    EXPECT_EQ(setter->getCandidates(), std::set<uint64_t>{meat->getId()});
    EXPECT_EQ(setter->getChosenItem(), meat->getId());
}

TEST_F(ItemTargetBehaviorsTest, InventorySetterChoosesAmongListedItemsThatArrive) {
    const uint64_t inventory = giveInventory({CS::HAND_SLOT, CS::HAND_SLOT});
    HexItem* before = makeIn("apple", inventory, 0);
    auto* setter =
        adopt(std::make_unique<BehaviorSetInventoryItemTarget>(&world, listOf({"apple"}), nameId("snack")));
    EXPECT_EQ(setter->getChosenItem(), 0u) << "items carried before are not known";
    HexItem* arrived = makeIn("apple", inventory, 1);
    // The first argument is the item that left and the second the one that arrived, with 0 for
    // none.
    inventoryUpdate(0, arrived->getId());
    EXPECT_EQ(setter->getChosenItem(), arrived->getId());
    // The older apple still lies in slot 0 but was never announced, so it does not step in and the
    // choice falls to 0.
    inventoryUpdate(arrived->getId(), 0);
    EXPECT_EQ(setter->getChosenItem(), 0u);
    // One report is for the arrival and one for the loss. Both ask for a run, and the run below
    // publishes the 0.
    EXPECT_EQ(takeReports(), (std::vector<int>{1, 1}));
    setter->start();
    drain();
    EXPECT_EQ(published("snack"), 0u);
    (void)before;
}

TEST_F(ItemTargetBehaviorsTest, GrabItemPicksTheWholeStackIntoTheFirstFreeSlotOfTheInventoryTree) {
    // Slot 0 is a hand and slots 1 to 3 are generic, with the bag in slot 1. This layout lets the
    // two items below end up in different places.
    const uint64_t inventory = giveInventory({CS::HAND_SLOT, CS::GENERIC_SLOT, CS::GENERIC_SLOT, CS::GENERIC_SLOT});
    HexItem* bag = makeIn("leather_bag", inventory, 1);
    HexItem* meat = makeOn("raw_meat", HexCoord(9, 8, 1), 3);
    HexItem* sword = makeOn("copper_sword", HexCoord(7, 8, 1));
    auto* grab = adopt(std::make_unique<BehaviorGrabItem>(&world, nameId("food")));
    EXPECT_TRUE(takeReports().empty());

    announce("other", meat->getId());
    EXPECT_EQ(grab->getItemTarget(), 0u) << "another name changes nothing";
    announce("food", meat->getId());
    EXPECT_EQ(takeReports(), std::vector<int>{1}) << "within reach";
    EXPECT_EQ(grab->getGrabTargetContainer(inventory), std::make_pair(inventory, 0))
        << "an item carried as an inventory item may be held";

    // The search passes over the free hand in slot 0, finds slot 1 taken by the bag and goes into
    // the bag before it tries slot 2. That makes slot 0 of the bag the first place that fits.
    announce("food", sword->getId());
    EXPECT_EQ(grab->getGrabTargetContainer(inventory), std::make_pair(bag->getContainerId(), 0))
        << "a hand item is stowed: the bag in slot 1 comes before the free slot 2";
    grab->start();
    drain();
    const auto picks = takeRequests(E::ITEM_PICK_REQUEST_EVENT);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].event->getValue<uint64_t>(E::ITEM_ID), sword->getId());
    EXPECT_EQ(picks[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), bag->getContainerId());
    EXPECT_EQ(takeReports(), (std::vector<int>{-1}));
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(0), sword->getId()) << "the movement handler served it";

    // The name still points at the sword, which now lies in the bag. The start must notice this
    // and send no pick request, yet it reports -1 so that the behaviour does not keep asking to
    // run.
    grab->start();
    drain();
    EXPECT_TRUE(takeRequests(E::ITEM_PICK_REQUEST_EVENT).empty()) << "no longer on the ground";
    EXPECT_EQ(takeReports(), (std::vector<int>{-1})) << "-1 on every start";

    announce("food", 0);
    EXPECT_EQ(grab->getScore(), -1);
}

TEST_F(ItemTargetBehaviorsTest, GrabItemWaitsUntilTheItemIsWithinReach) {
    giveInventory({CS::GENERIC_SLOT});
    HexItem* meat = makeOn("raw_meat", HexCoord(11, 8, 1));
    auto* grab = adopt(std::make_unique<BehaviorGrabItem>(&world, nameId("food")));
    announce("food", meat->getId());
    EXPECT_TRUE(takeReports().empty()) << "three columns away";
    // The creature is put down one column from the meat, and the end of the move is posted by
    // hand, since that is when reach is judged again.
    world.setCreature(self, HexCoord(10, 8, 1));
    post(E::makeCreatureEndMoveEvent(SELF));
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    EXPECT_EQ(grab->getScore(), 1);
}

TEST_F(ItemTargetBehaviorsTest, EquipItemGoesToTheSlotOfItsKindAndWaitsForAFreeOne) {
    // The two slots leave a helmet one place to go: the head slot is taken at first, and the free
    // hand in slot 1 must not be offered as a substitute.
    const uint64_t inventory = giveInventory({CS::HEAD_SLOT, CS::HAND_SLOT});
    HexItem* worn = makeIn("leather_helmet", inventory, 0);
    HexItem* helmet = makeOn("leather_helmet", HexCoord(9, 8, 1));
    auto* equip = adopt(std::make_unique<BehaviorEquipItem>(&world, nameId("armour")));
    announce("armour", helmet->getId());
    EXPECT_EQ(equip->getScore(), -1) << "the head slot is taken and there is no generic slot";
    // The worn helmet goes to the ground on the other side. The drain delivers the news of the
    // change, and the behaviour scores again although the creature and its target stayed where
    // they were.
    mover->moveItem(worn->getId(), 1, HexCoord(7, 8, 1), 0);
    drain();
    EXPECT_EQ(equip->getScore(), 1) << "freeing the head slot rescored without a move";
    EXPECT_EQ(equip->getEquipSlot(), 0);
    equip->start();
    drain();
    const auto picks = takeRequests(E::ITEM_PICK_REQUEST_EVENT);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), inventory);
    EXPECT_EQ(picks[0].event->getValue<uint32_t>(E::CONTAINER_TARGET_INDEX), 0u);
    EXPECT_EQ(container(inventory)->getItemOnSlot(0), helmet->getId());
}

TEST_F(ItemTargetBehaviorsTest, GrabFromContainerTakesTheFirstListedItemFoundInsideIt) {
    const uint64_t inventory = giveInventory({CS::GENERIC_SLOT, CS::GENERIC_SLOT});
    // The meat lies two levels deep, in a bag inside the chest. The named target is the outer
    // chest, so the behaviour has to search its whole content.
    HexItem* chest = makeOn("leather_bag", HexCoord(9, 8, 1));
    HexItem* inner = makeIn("leather_bag", chest->getContainerId(), 0);
    HexItem* meat = makeIn("raw_meat", inner->getContainerId(), 0, 4);
    auto* take = adopt(std::make_unique<BehaviorGrabFromContainer>(&world, listOf({"raw_meat"}), nameId("chest")));
    announce("chest", chest->getId());
    EXPECT_EQ(take->getScore(), 1);
    take->start();
    drain();
    // An item inside a container is moved by a swap request, not by a pick. Its source must be the
    // container that directly holds the meat, here the inner bag and not the chest that was
    // announced.
    const auto swaps = takeRequests(E::ITEM_SWAP_REQUEST_EVENT);
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].event->getValue<uint64_t>(E::ITEM_ID), meat->getId());
    EXPECT_EQ(swaps[0].event->getValue<uint64_t>(E::CONTAINER_ID), inner->getContainerId());
    EXPECT_EQ(swaps[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), inventory);
    EXPECT_EQ(swaps[0].event->getValue<int32_t>(E::AMOUNT), 4) << "the whole stack";
}

TEST_F(ItemTargetBehaviorsTest, StockItemTargetFollowsTheContainerAndMovesTheItemIntoIt) {
    const uint64_t inventory = giveInventory({CS::GENERIC_SLOT});
    HexItem* chest = makeOn("leather_bag", HexCoord(9, 8, 1));
    HexItem* meat = makeIn("raw_meat", inventory, 0, 2);
    // Two names are followed: the first for the item to put away, the second for the container
    // that receives it. The container alone decides the score.
    auto* stock = adopt(std::make_unique<BehaviorStockItemTarget>(&world, nameId("load"), nameId("chest")));
    announce("chest", chest->getId());
    EXPECT_EQ(stock->getScore(), 1) << "the item to stock is not looked at";
    // Since the score ignores the item, a start can happen with nothing to stock. It must then
    // pass without a request and leave the behaviour ready for the next start.
    stock->start();
    drain();
    EXPECT_TRUE(takeRequests(E::ITEM_SWAP_REQUEST_EVENT).empty()) << "no item yet";
    announce("load", meat->getId());
    stock->start();
    drain();
    const auto swaps = takeRequests(E::ITEM_SWAP_REQUEST_EVENT);
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_EQ(swaps[0].event->getValue<uint64_t>(E::CONTAINER_ID), inventory);
    EXPECT_EQ(swaps[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), chest->getContainerId());
    // The request was also carried out during the drain, so the stack is now in the chest's first
    // slot.
    EXPECT_EQ(container(chest->getContainerId())->getItemOnSlot(0), meat->getId());
}

TEST_F(ItemTargetBehaviorsTest, UseItemTargetAsksForUseOfACarriedItem) {
    const uint64_t inventory = giveInventory({CS::GENERIC_SLOT});
    HexItem* apple = makeIn("apple", inventory, 0);
    auto* use = adopt(std::make_unique<BehaviorUseItemTarget>(&world, nameId("snack")));
    // The apple is carried and counts as within reach at once. Grabbing differs here, as it sends
    // a request only for an item on the ground.
    announce("snack", apple->getId());
    EXPECT_EQ(use->getScore(), 1);
    use->start();
    drain();
    const auto uses = takeRequests(E::ITEM_USE_REQUEST_EVENT);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].event->getValue<uint64_t>(E::ITEM_ID), apple->getId());
    EXPECT_EQ(uses[0].event->getValue<uint64_t>(E::CREATURE_ID), SELF);
}

TEST_F(ItemTargetBehaviorsTest, DestroyedBehavioursLeaveNothingSubscribed) {
    giveInventory({CS::GENERIC_SLOT});
    HexItem* apple = makeOn("apple", HexCoord(9, 8, 1));
    auto* setter = adopt(std::make_unique<BehaviorSetItemTarget>(&world, listOf({"apple"}), nameId("food"), 0));
    enters(apple->getId(), setter);
    noPath(apple->getId()); // a retry is pending
    // The setter is destroyed while its retry is still due. A callback left behind would run on
    // freed memory.
    behavior.reset();
    adopt(std::make_unique<BehaviorGrabItem>(&world, nameId("food")));
    behavior.reset();
    // Both events that the destroyed behaviours listened for are posted again, and the clock then
    // runs 1100 ticks, past the retry due after 1000. Getting through this without a crash is the
    // whole check.
    noPath(apple->getId());
    announce("food", apple->getId());
    runUntil(now() + 1100);
    SUCCEED() << "no callback reached a destroyed behaviour";
}

} // namespace
