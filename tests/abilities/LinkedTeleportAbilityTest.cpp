/*
 * Tests teleport stones that link in pairs and carry their user to the place of the linked item.
 * When the world learns of an item with an unlinked stone, the stone announces itself, and a
 * waiting stone of the same type links with it, each storing the id of the other's item. The queue
 * must therefore be drained after each item before links can be checked. A use looks up where the
 * linked item is at that moment: on the ground, or with the creature whose inventory holds it. If
 * that cell is taken, the user arrives there and is sent one step on.
 */
#include "abilities/LinkedTeleportAbility.h"

#include "UtilityAbilityFixture.h"
#include "tasks/ItemGrabber.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace utility_world;
using E = HexEvent;

class LinkedTeleportAbilityTest : public UtilityAbilityTest {
protected:
    void SetUp() override {
        UtilityAbilityTest::SetUp();
        // The effect is given by name; the use test compares its id with the one in the trigger
        // events.
        stoneType = define("stone", "LINKED_TELEPORT", {{"EFFECT", "teleport_flash"}});
    }
    // A log carrying a new instance of the type, after its announcement went round.
    LinkedTeleportAbility* stone(uint64_t type, HexItem** item = nullptr) {
        HexItem* carrier = carrying("wood_log", {type});
        // The item is handed out only on request, for tests that need its id or want to move it,
        // since links store item ids and not ability ids.
        if (item != nullptr) *item = carrier;
        return dynamic_cast<LinkedTeleportAbility*>(world.getAbility(carrier->getAbilities()[0]));
    }
    // A linked pair; the second stone's item lies at the cell.
    LinkedTeleportAbility* pairTo(const HexCoord& otherEnd) {
        // This stone is made first and waits; the second one's announcement then links both.
        LinkedTeleportAbility* first = stone(stoneType);
        HexItem* otherItem = nullptr;
        stone(stoneType, &otherItem);
        // Moving the item after the pairing is fine: the link holds its id, and the position is
        // looked up when the stone is used.
        mover->addItemToPos(otherItem->getId(), otherEnd);
        drain();
        return first;
    }

    uint64_t stoneType = 0;
};

TEST_F(LinkedTeleportAbilityTest, StonesOfOneTypePairUpInTheOrderTheyAreMadeAndOtherTypesNever) {
    const uint64_t otherType = define("other_stone", "LINKED_TELEPORT");
    HexItem *firstItem = nullptr, *secondItem = nullptr, *thirdItem = nullptr, *fourthItem = nullptr;
    LinkedTeleportAbility* first = stone(stoneType, &firstItem);
    EXPECT_EQ(first->getTargetItem(), 0u);
    EXPECT_TRUE(first->isWaitingForPartner());
    // A stone of another type made in between must neither take the waiting partner nor end its
    // wait.
    LinkedTeleportAbility* foreign = stone(otherType);
    EXPECT_EQ(first->getTargetItem(), 0u);
    LinkedTeleportAbility* second = stone(stoneType, &secondItem);
    EXPECT_EQ(first->getTargetItem(), secondItem->getId());
    EXPECT_EQ(second->getTargetItem(), firstItem->getId());
    EXPECT_FALSE(first->isWaitingForPartner());
    EXPECT_FALSE(second->isWaitingForPartner());

    LinkedTeleportAbility* third = stone(stoneType, &thirdItem);
    // Both earlier stones are already linked, so the third finds no partner and waits until the
    // fourth arrives.
    EXPECT_EQ(third->getTargetItem(), 0u);
    LinkedTeleportAbility* fourth = stone(stoneType, &fourthItem);
    EXPECT_EQ(third->getTargetItem(), fourthItem->getId());
    EXPECT_EQ(fourth->getTargetItem(), thirdItem->getId());
    EXPECT_EQ(first->getTargetItem(), secondItem->getId()); // links are never undone
    EXPECT_EQ(foreign->getTargetItem(), 0u);
}

TEST_F(LinkedTeleportAbilityTest, TheShippedWaystonesPairUp) {
    HexItem* a = make("waystone");
    HexItem* b = make("waystone");
    // The pairing happens while the announcements are delivered, so the links exist only after
    // this.
    drain();
    auto* stoneA = dynamic_cast<LinkedTeleportAbility*>(world.getAbility(a->getAbilities().at(0)));
    ASSERT_NE(stoneA, nullptr);
    EXPECT_EQ(stoneA->getTargetItem(), b->getId());
}

TEST_F(LinkedTeleportAbilityTest, ALinkRestoredBeforeTheItemIsLearnedIsNotAnnounced) {
    std::unique_ptr<HexAbility> owned = library.makeAbility(&world, stoneType, 0);
    // The raw pointer is taken while the ability is still owned here; it stays in use after
    // ownership moves to the world.
    auto* restored = dynamic_cast<LinkedTeleportAbility*>(owned.get());
    // The link is set before the world knows the ability or its item, as when a saved state is
    // restored. No item needs to have the id 4242, because nothing looks it up in this test.
    restored->setTargetItem(4242);
    world.addAbility(std::move(owned));
    // Started before the item is added, since adding it is the moment an unlinked stone would
    // announce itself.
    flat_world::EventRecorder announcements({E::UNLINKED_ABILITY_EVENT});
    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, item_world::itemType("wood_log"), false);
    item->addAbility(restored->getId());
    world.addItem(std::move(item));
    drain();
    EXPECT_TRUE(announcements.take().empty());
    EXPECT_EQ(restored->getTargetItem(), 4242u);
    EXPECT_FALSE(restored->isWaitingForPartner());
}

TEST_F(LinkedTeleportAbilityTest, TheUserLandsOnTheLinkedItemsFreeTileWithAnEffectAtBothEnds) {
    const HexCoord otherEnd(12, 3, 1);
    LinkedTeleportAbility* link = pairTo(otherEnd);
    HexCreature* user = addCaster(3001, HexCoord(4, 4, 1));
    flat_world::EventRecorder events({E::TRIGGER_EFFECT_EVENT, E::CREATURE_MOVE_REQUEST_EVENT});
    use(link, user->getId());
    EXPECT_EQ(user->getPos(), otherEnd);
    const std::vector<flat_world::Recorded> seen = events.take();
    // Just the two effects. The recorder also listens for move requests, so this shows that a free
    // destination needs no further step.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, E::TRIGGER_EFFECT_EVENT);
    // The first effect plays where the user stood before the teleport, the second where it
    // arrives.
    EXPECT_EQ(seen[0].event->getValue<HexCoord>(E::POS), HexCoord(4, 4, 1));
    EXPECT_EQ(seen[1].event->getValue<HexCoord>(E::POS), otherEnd);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(E::EFFECT_ID), effectId("teleport_flash"));
}

TEST_F(LinkedTeleportAbilityTest, ATakenDestinationSendsTheUserOnToTheFirstFreeWalkableNeighbour) {
    const HexCoord otherEnd(8, 8, 1);
    LinkedTeleportAbility* link = pairTo(otherEnd);
    addCaster(3002, otherEnd);
    // Direction 0 is taken as well: the step goes in direction 1.
    addCaster(3003, otherEnd + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(0))));
    HexCreature* user = addCaster(3001, HexCoord(2, 2, 1));
    flat_world::EventRecorder steps({E::CREATURE_MOVE_REQUEST_EVENT});
    // Calls execute directly, so the position can be checked before the queue is drained: the user
    // is put on the taken cell at once, and the step away from it is only a queued request.
    link->execute(user->getId(), HexCoord(), HexFace::Face(6), 0);
    EXPECT_EQ(user->getPos(), otherEnd);
    drain();
    const std::vector<flat_world::Recorded> seen = steps.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::CREATURE_ID), user->getId());
    EXPECT_EQ(seen[0].event->getValue<int32_t>(E::DIRECTION), 1);
}

TEST_F(LinkedTeleportAbilityTest, ALinkedItemInAnInventoryTakesTheUserToItsCarrier) {
    LinkedTeleportAbility* link = stone(stoneType);
    HexItem* otherItem = nullptr;
    stone(stoneType, &otherItem);
    HexCreature* carrier = spawn("human", HexCoord(11, 6, 1));
    const uint64_t inventory = static_cast<uint64_t>(carrier->getProperty(HexCreature::INVENTORY_ID, ability_world::EFFECTIVE));
    // Finds a place for the item in the carrier's inventory; the result pairs the container's id
    // with the slot.
    const ItemGrabber::ContainerSlot slot = ItemGrabber::getGrabTargetContainer(inventory, HexItem::INVENTORY_SLOT, &world);
    ASSERT_TRUE(mover->addItemToContainer(otherItem->getId(), slot.first, slot.second));
    drain();
    HexCreature* user = addCaster(3001, HexCoord(2, 2, 1));
    flat_world::EventRecorder steps({E::CREATURE_MOVE_REQUEST_EVENT});
    use(link, user->getId());
    // The user arrives on the carrier's own cell. As the carrier occupies it, one move request
    // follows to send the user on.
    EXPECT_EQ(user->getPos(), HexCoord(11, 6, 1));
    EXPECT_EQ(steps.take().size(), 1u);
}

TEST_F(LinkedTeleportAbilityTest, AnUnlinkedStoneOrOneWhoseLinkedItemIsGoneCannotBeUsed) {
    ability_world::InfoMessages messages;
    HexCreature* user = addCaster(3001, HexCoord(2, 2, 1));
    LinkedTeleportAbility* lonely = stone(stoneType);
    use(lonely, user->getId());
    EXPECT_EQ(messages.take(), std::vector<ability_world::Message>{ability_world::refusal(3001, "You can't reach there")});

    // The refused use above left the lonely stone waiting, so it can still be linked.
    LinkedTeleportAbility* link = stone(stoneType); // pairs with the lonely one
    ASSERT_NE(link->getTargetItem(), 0u);
    // Erases the item the link points to. The assertion above makes sure a link existed, so this
    // refusal is about the lost item and not about a missing partner.
    mover->eraseItem(link->getTargetItem());
    drain();
    use(link, user->getId());
    EXPECT_EQ(messages.take(), std::vector<ability_world::Message>{ability_world::refusal(3001, "You can't reach there")});
    EXPECT_EQ(user->getPos(), HexCoord(2, 2, 1));
}

TEST_F(LinkedTeleportAbilityTest, ALinkedItemInAContainerThatNoCreatureHoldsGoesNowhere) {
    LinkedTeleportAbility* link = stone(stoneType);
    HexItem* otherItem = nullptr;
    stone(stoneType, &otherItem);
    // The container belongs to no creature, so the item has neither a cell of its own nor a
    // carrier whose position could stand in for it.
    ASSERT_TRUE(mover->addItemToContainer(otherItem->getId(), addContainer(1), 0));
    drain();
    HexCreature* user = addCaster(3001, HexCoord(2, 2, 1));
    use(link, user->getId());
    // The test fixes only that the user stays where it was, not which message it gets.
    EXPECT_EQ(user->getPos(), HexCoord(2, 2, 1));
}

} // namespace
