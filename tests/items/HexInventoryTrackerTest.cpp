/*
 * Checks who owns a nested container, as the tracker follows it, and where an item is or whether
 * it can be reached, as the calculator works it out. The fixture puts one carrier creature into
 * the world; a test then builds a tree of containers with makeOn and makeIn. Changes travel as
 * queued events, so a test calls drain() before it reads the tracker or the recorded inventory
 * events.
 */
#include "ItemWorldFixture.h"

#include "creatures/HexCreatureMasterManager.h"
#include "events/HexEvent.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemReachabilityCalculator.h"

#include <gtest/gtest.h>

using namespace item_world;
using flat_world::EventRecorder;
using Calc = HexItemReachabilityCalculator;

namespace {

// A creature at (5, 5, 1) with clearance 2, carrying an inventory of four
// generic slots and a stomach, both announced with the creature.
class HexInventoryTrackerTest : public ItemWorldTest {
protected:
    // The base fixture goes first because it provides the world. A null tracker fails here, and
    // googletest then skips the test body, which would call through the pointer.
    void SetUp() override {
        ItemWorldTest::SetUp();
        tracker = world.getInventoryTracker();
        ASSERT_NE(tracker, nullptr);
        creature = addCarrier(700, ground);
    }

    // The two containers are made first, since the creature's properties carry their ids, and both
    // name the creature as owner before it enters the world. The returned pointer is fetched from
    // the world, because the unique_ptr has been moved away.
    HexCreature* addCarrier(uint64_t id, const HexCoord& pos) {
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::CLEARANCE_HEIGHT] = 2;
        values[HexCreature::MAX_HEALTH] = 1; // a server kills a creature created without health
        values[HexCreature::CURRENT_HEALTH] = 1;
        values[HexCreature::MAX_STAMINA] = 1000; // strong enough to carry what the tests load on it
        values[HexCreature::INVENTORY_ID] = static_cast<int32_t>(addContainer(4));
        values[HexCreature::STOMACH_ID] = static_cast<int32_t>(addContainer(7));
        container(static_cast<uint64_t>(values[HexCreature::INVENTORY_ID]))->setCreatureOwner(id);
        container(static_cast<uint64_t>(values[HexCreature::STOMACH_ID]))->setCreatureOwner(id);
        auto made = std::make_unique<HexCreature>(id, values);
        made->setAllProperties(values, flat_world::EFFECTIVE);
        world.addCreature(std::move(made));
        HexCreature* added = world.getCreature(id);
        world.setCreature(added, pos);
        // Handles the events of the arrival now, so that a recorder opened later does not see
        // them.
        drain();
        return added;
    }
    static uint64_t inventoryOf(const HexCreature* c) {
        return static_cast<uint64_t>(c->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
    }

    HexInventoryTracker* tracker = nullptr;
    HexCreature* creature = nullptr;
};

// Reduces the recorded events to triples in the order they came. Taking them also empties the
// recorder, so a second call gives just what happened since the first.
std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> inventoryEvents(EventRecorder& events) {
    std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> seen; // creature, old item, item
    for (const flat_world::Recorded& entry : events.take()) {
        seen.emplace_back(entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                          entry.event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID),
                          entry.event->getValue<uint64_t>(HexEvent::ITEM_ID));
    }
    return seen;
}

} // namespace

TEST_F(HexInventoryTrackerTest, BagsEnteringAndLeavingAnInventoryAreFollowedLevelByLevel) {
    HexItem* bag = makeOn("leather_bag", HexCoord(6, 5, 1));
    // The tree is the bag with the pouch in slot 0 and the bread in slot 2, and the apple in slot
    // 1 of the pouch.
    HexItem* pouch = makeIn("leather_bag", bag->getContainerId(), 0);
    HexItem* apple = makeIn("apple", pouch->getContainerId(), 1);
    HexItem* bread = makeIn("bread", bag->getContainerId(), 2);
    drain();
    EventRecorder events({HexEvent::INVENTORY_UPDATE_EVENT});

    mover->moveItem(bag->getId(), 1, inventoryOf(creature), 3);
    drain();
    const uint64_t k = creature->getId();
    using T = std::tuple<uint64_t, uint64_t, uint64_t>;
    // The moved bag arrives with old item 0, as slot 3 was empty. Its contents follow with the
    // same id as old and new item, depth first in slot order: the pouch, the apple inside it, then
    // the bread.
    EXPECT_EQ(inventoryEvents(events), (std::vector<T>{{k, 0, bag->getId()},
                                                       {k, pouch->getId(), pouch->getId()},
                                                       {k, apple->getId(), apple->getId()},
                                                       {k, bread->getId(), bread->getId()}}));
    EXPECT_EQ(tracker->getContainerOwner(pouch->getContainerId()), k);
    EXPECT_EQ(tracker->getContainerOwner(bag->getContainerId()), k);

    // Where the apple is now.
    EXPECT_FALSE(Calc::getItemTile(&world, apple).first);
    EXPECT_EQ(Calc::getItemOwnerCreature(&world, apple), k);
    // A carried item has no tile, so the pair holds the creature's id and a default coordinate.
    // Asking for the container's position gives the carrier's tile instead.
    EXPECT_EQ(Calc::getItemPos(&world, apple), std::make_pair(k, HexCoord()));
    EXPECT_EQ(Calc::getContainerPos(&world, pouch->getContainerId()), ground);
    // The answer is the container that directly holds the apple and the slot there, although the
    // search began two levels higher.
    EXPECT_EQ(Calc::isItemOnContainer(&world, inventoryOf(creature), apple->getId()),
              std::make_pair(pouch->getContainerId(), 1));

    mover->moveItem(bag->getId(), 1, HexCoord(6, 5, 1), 0);
    drain();
    // Leaving gives one event, for the bag with new item 0, and none for its contents. The pouch
    // must lose its owner all the same, so both levels are checked.
    EXPECT_EQ(inventoryEvents(events), (std::vector<T>{{k, bag->getId(), 0}}));
    EXPECT_EQ(tracker->getContainerOwner(bag->getContainerId()), 0u);
    EXPECT_EQ(tracker->getContainerOwner(pouch->getContainerId()), 0u);
    EXPECT_EQ(Calc::getItemTile(&world, apple), std::make_pair(true, HexCoord(6, 5, 1)));

    EXPECT_EQ(tracker->getContainerOwner(static_cast<uint64_t>(
                  creature->getProperty(HexCreature::STOMACH_ID, flat_world::EFFECTIVE))),
              k);
    EXPECT_EQ(tracker->getContainerOwner(addContainer(3)), 0u);

    // A destroyed creature's containers leave the maps.
    world.destroyCreature(k);
    drain();
    EXPECT_EQ(tracker->getContainerOwner(inventoryOf(creature)), 0u);
}

TEST_F(HexInventoryTrackerTest, CountsAndSearchesWalkTheWholeTree) {
    HexItem* arrows = makeIn("arrow", inventoryOf(creature), 0, 12);
    HexItem* quiver = makeIn("quiver", inventoryOf(creature), 1);
    HexItem* more = makeIn("arrow", quiver->getContainerId(), 1, 20);
    const std::set<uint64_t> arrowsOnly{itemType("arrow")};
    // Counts units, not stacks, and goes into the quiver: 12 + 20 = 32.
    EXPECT_EQ(Calc::countItemListOnContainer(&world, inventoryOf(creature), arrowsOnly), 32);
    EXPECT_EQ(Calc::getItemOfTypeOnContainer(&world, inventoryOf(creature), itemType("arrow")), arrows->getId());
    EXPECT_EQ(Calc::isItemListOnContainer(&world, quiver->getContainerId(), arrowsOnly),
              std::make_pair(quiver->getContainerId(), 1));
    EXPECT_EQ(Calc::getItemOfTypeOnContainer(&world, inventoryOf(creature), itemType("bread")), 0u);

    // A container counts as lying on itself, and the relation runs downwards: the quiver is on the
    // inventory, not the reverse. An outer id of 0 gives false.
    EXPECT_TRUE(Calc::isContainerOnContainer(&world, inventoryOf(creature), inventoryOf(creature)));
    EXPECT_TRUE(Calc::isContainerOnContainer(&world, inventoryOf(creature), quiver->getContainerId()));
    EXPECT_FALSE(Calc::isContainerOnContainer(&world, quiver->getContainerId(), inventoryOf(creature)));
    EXPECT_FALSE(Calc::isContainerOnContainer(&world, 0, quiver->getContainerId()));
    int visited = 0;
    // The walk returns true when the callback does. It meets the arrows, the quiver and then the
    // arrows inside it, so the match comes on the third call.
    EXPECT_TRUE(Calc::iterateContainer(&world, inventoryOf(creature), [&](HexItem* item) {
        ++visited;
        return item == more;
    }));
    EXPECT_EQ(visited, 3);
}

TEST_F(HexInventoryTrackerTest, ReachIsOwnTreeNeighbouringChestsAndSlaves) {
    struct Case {
        const char* where;
        HexCoord chestAt;
        bool reachable;
    };
    // The creature stands at height 1 with clearance 2, so a chest at 1 + 2 = 3 is still in reach
    // and one at 4 is not. Sideways, one column is near enough and two are too far.
    const Case cases[] = {
        {"next column, same height", HexCoord(6, 5, 1), true},
        {"own column, just above", HexCoord(5, 5, 3), true},
        {"two columns away", HexCoord(7, 5, 1), false},
        {"above the clearance", HexCoord(6, 5, 4), false},
    };
    for (const Case& c : cases) {
        HexItem* chest = makeOn("wooden_chest", c.chestAt);
        HexItem* inside = makeIn("apple", chest->getContainerId(), 0);
        EXPECT_EQ(Calc::isContainerReachable(&world, creature, chest->getContainerId()), c.reachable) << c.where;
        EXPECT_EQ(Calc::isItemReachable(&world, creature, inside->getId()), c.reachable) << c.where;
        EXPECT_EQ(Calc::isItemReachable(&world, creature, chest->getId()), c.reachable) << c.where;
        mover->eraseItem(inside->getId());
        mover->eraseItem(chest->getId());
    }

    HexItem* own = makeIn("apple", inventoryOf(creature), 2);
    EXPECT_TRUE(Calc::isItemReachable(&world, creature, own->getId()));

    // A pack animal under control: reachable at any distance.
    HexCreature* llama = addCarrier(701, HexCoord(12, 12, 1));
    HexItem* pack = makeIn("bread", inventoryOf(llama), 0);
    // Asked before and after the control is set up, to show that distance alone refuses the bread
    // and the control relation is what opens the llama's inventory.
    EXPECT_FALSE(Calc::isItemReachable(&world, creature, pack->getId()));
    world.getControlCreatureManager()->restoreEnslavement(creature->getId(), llama->getId(), 0, {}, 0);
    drain();
    EXPECT_TRUE(Calc::isItemReachable(&world, creature, pack->getId()));
    EXPECT_FALSE(Calc::isItemReachable(&world, creature, 99999)) << "no such item";
}
