// Item use, opening container items, eating into a container, and blood.
#include "ItemWorldFixture.h"

#include "abilities/HexAbility.h"
#include "items/HexItemUseHandler.h"

#include <string>
#include <vector>

namespace {

using item_world::ItemWorldTest;
using E = HexEvent;
using flat_world::EFFECTIVE;

// Creature 900 starts on the ground cell, the same cell where appleWith lays its item, so its
// requests begin within reach; the reach checks then move it to (12, 12, 1).
class HexItemUseHandlerTest : public ItemWorldTest {
protected:
    void SetUp() override {
        ItemWorldTest::SetUp();
        user = addCreature(900, ground);
    }
    // Hands the ability to the world and returns the id it was given, so calls can sit inside the
    // list passed to appleWith. A braced list is evaluated left to right, so the abilities are
    // made in the order the item carries them.
    uint64_t addAbility(uint64_t id, HexAbility::TargetType target, bool fromInventory) {
        auto ability = std::make_unique<HexAbility>(&world, 0, target, HexAbility::NO_GROUP, 0, id);
        ability->setUseableFromInventory(fromInventory);
        world.addAbility(std::move(ability));
        return id;
    }
    // A sheaf of wheat, an item with no ability of its own, carrying the abilities,
    // lying at the ground cell.
    HexItem* appleWith(const std::vector<uint64_t>& abilities) {
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, item_world::itemType("wheat"), false);
        for (uint64_t id : abilities) item->addAbility(id);
        // The plain pointer is taken before the move, since item is empty afterwards and the world
        // owns the object. The item has to be in the world before the mover is given its id, and
        // the drain lets the move settle before the test goes on.
        HexItem* raw = item.get();
        world.addItem(std::move(item));
        mover->addItemToPos(raw->getId(), ground);
        drain();
        return raw;
    }
    HexCreature* user = nullptr;
};

TEST_F(HexItemUseHandlerTest, UseRequestsEverySelfAbilityUsableFromTheInventoryInOrder) {
    flat_world::EventRecorder uses({E::ABILITY_USE_REQUEST_EVENT});
    // 8002 fails on its target type and 8003 on the inventory flag, so 8001 and 8004 remain.
    HexItem* apple = appleWith({addAbility(8001, HexAbility::TARGET_SELF, true),
                                addAbility(8002, HexAbility::TARGET_CREATURE, true),
                                addAbility(8003, HexAbility::TARGET_SELF, false),
                                addAbility(8004, HexAbility::TARGET_SELF, true)});
    EventHandler::addEvent(E::makeItemUseRequestEvent(apple->getId(), 900));
    drain();
    std::vector<uint64_t> used;
    for (const flat_world::Recorded& entry : uses.take()) {
        used.push_back(entry.event->getValue<uint64_t>(E::ABILITY_ID));
        EXPECT_EQ(entry.event->getValue<uint64_t>(E::CREATURE_ID), 900u);
        EXPECT_EQ(entry.event->getValue<HexCoord>(E::TARGET_POS), ground);
    }
    EXPECT_EQ(used, (std::vector<uint64_t>{8001, 8004}));

    // Out of reach: nothing.
    world.setCreature(user, HexCoord(12, 12, 1));
    drain();
    EventHandler::addEvent(E::makeItemUseRequestEvent(apple->getId(), 900));
    drain();
    EXPECT_TRUE(uses.take().empty());
    // The peer check compares the creature in the request with the peer's own: 900 passes and 901
    // does not. Reach plays no part in it, as the user is still out of reach here.
    EXPECT_TRUE(HexItemUseHandler::mayPeerRequestItemUse(*E::makeItemUseRequestEvent(apple->getId(), 900), 900));
    EXPECT_FALSE(HexItemUseHandler::mayPeerRequestItemUse(*E::makeItemUseRequestEvent(apple->getId(), 900), 901));
}

TEST_F(HexItemUseHandlerTest, OpeningAContainerItemNeedsReach) {
    flat_world::EventRecorder seen({E::OPEN_CONTAINER_EVENT, E::INFO_MESSAGE_EVENT});
    HexItem* bag = makeOn("leather_bag", ground);
    HexItem* apple = makeOn("apple", ground);
    drain();
    EventHandler::addEvent(E::makeOpenContainerRequestEvent(bag->getId(), 900));
    EventHandler::addEvent(E::makeOpenContainerRequestEvent(apple->getId(), 900)); // no container: nothing
    drain();
    std::vector<flat_world::Recorded> events = seen.take();
    // One event for two requests: the apple yields neither an opening nor a message.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(E::CONTAINER_ID), bag->getContainerId());

    world.setCreature(user, HexCoord(12, 12, 1));
    drain();
    EventHandler::addEvent(E::makeOpenContainerRequestEvent(bag->getId(), 900));
    drain();
    events = seen.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<std::string>(E::TEXT), "You can't reach there");
}

TEST_F(HexItemUseHandlerTest, EatingGoesToTheFirstFreeSlotAndNeverDestroysAnOccupant) {
    HexItem* apples = appleWith({addAbility(8101, HexAbility::TARGET_SELF, true)});
    apples->setProperty(HexItem::CURRENT_STACK_SIZE, 5);
    const uint64_t stomach = addContainer(3);
    HexItem* first = makeIn("bread", stomach, 0);
    HexItem* second = makeIn("wheat", stomach, 1);
    drain();
    // The request names the ability, not the item; the food is found as the item carrying 8101.
    // Slots 0 and 1 are taken, so the unit lands in slot 2. It doesn't join the wheat in slot 1
    // although it is wheat too, and the stack goes from 5 to 4.
    EventHandler::addEvent(E::makeConsumeItemFromAbilityRequestEvent(8101, stomach));
    drain();
    const uint64_t eaten = container(stomach)->getItemOnSlot(2);
    ASSERT_NE(eaten, 0u);
    EXPECT_EQ(stackOf(world.getItem(eaten)), 1);
    EXPECT_EQ(stackOf(apples), 4);

    // Full (a second meal queued before the first took the last slot): the
    // unit is used up all the same, and every occupant stays.
    world.getItem(eaten)->setProperty(HexItem::TYPE, first->getProperty(HexItem::TYPE) + 1000); // does not stack
    EventHandler::addEvent(E::makeConsumeItemFromAbilityRequestEvent(8101, stomach));
    drain();
    EXPECT_EQ(stackOf(apples), 3);
    EXPECT_EQ(container(stomach)->getItemOnSlot(0), first->getId());
    EXPECT_EQ(container(stomach)->getItemOnSlot(1), second->getId());
    EXPECT_EQ(first->getProperty(HexItem::VALID), 1);

    // Without a target container one unit goes.
    EventHandler::addEvent(E::makeConsumeItemFromAbilityRequestEvent(8101, 0));
    drain();
    EXPECT_EQ(stackOf(apples), 2);
    // The request carries no creature to compare with the peer, and it is turned down even for
    // 900.
    EXPECT_FALSE(HexItemUseHandler::mayPeerRequestConsume(*E::makeConsumeItemFromAbilityRequestEvent(8101, 0), 900));
}

TEST_F(HexItemUseHandlerTest, AFullStomachNeitherFeedsNorTakesTheFood) {
    flat_world::EventRecorder messages({E::INFO_MESSAGE_EVENT});
    const uint64_t stomach = addContainer(1);
    // Both layers get the same values, so the effective ones read below agree with the base.
    // Nutrition is 50 of 100, which leaves the single occupied slot as the reason for a refusal,
    // not a sated creature.
    for (auto layer : {HexCreature::BASE_PROPERTIES, EFFECTIVE}) {
        user->setProperty(HexCreature::STOMACH_ID, static_cast<int32_t>(stomach), layer);
        user->setProperty(HexCreature::MAX_NUTRITION, 100, layer);
        user->setProperty(HexCreature::CURRENT_NUTRITION, 50, layer);
    }
    HexItem* bread = makeIn("bread", stomach, 0);
    HexItem* apples = makeOn("apple", ground, 3);
    drain();
    // Drops whatever the setup posted, since the refusals are compared as a complete list.
    messages.take();
    for (int meal = 0; meal < 3; ++meal) {
        // Each meal is drained before the next is posted, so it is judged against the settled
        // state and gives its own message: three requests, three refusals.
        EventHandler::addEvent(E::makeItemUseRequestEvent(apples->getId(), user->getId()));
        drain();
    }
    EXPECT_EQ(user->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE), 50);
    EXPECT_EQ(stackOf(apples), 3);
    EXPECT_EQ(container(stomach)->getItemOnSlot(0), bread->getId());
    std::vector<std::string> refusals;
    for (const flat_world::Recorded& entry : messages.take()) refusals.push_back(entry.event->getValue<std::string>(E::TEXT));
    EXPECT_EQ(refusals, std::vector<std::string>(3, "You can't consume this"));

    // With room the apple feeds once and goes into the stomach.
    mover->eraseItem(bread->getId());
    // The slot has to be free before the next request is handled, so the erasure is drained first.
    drain();
    EventHandler::addEvent(E::makeItemUseRequestEvent(apples->getId(), user->getId()));
    drain();
    EXPECT_GT(user->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE), 50);
    EXPECT_EQ(stackOf(apples), 2);
    // The eaten unit is an item of its own in the stomach, known by its type, while the stack on
    // the ground shrinks from 3 to 2.
    const uint64_t eaten = container(stomach)->getItemOnSlot(0);
    ASSERT_NE(eaten, 0u);
    EXPECT_EQ(world.getItem(eaten)->getProperty(HexItem::TYPE), apples->getProperty(HexItem::TYPE));
}

TEST_F(HexItemUseHandlerTest, BleedingCreaturesLeaveBloodFacingTheirWay) {
    HexCreature* victim = addCreature(901, HexCoord(6, 5, 1));
    const uint64_t bloodType = item_world::itemType("blood");
    victim->setProperty(HexCreature::BLOOD, static_cast<int32_t>(bloodType), EFFECTIVE);
    victim->setProperty(HexCreature::ORIENTATION, 4, EFFECTIVE);
    drain();
    const HexCoord cell = victim->getPos();
    const size_t before = itemsAt(cell).size();
    // The last argument decides whether this hit bleeds: true, false, true gives two new items.
    // They stay separate on the cell though they are of one type.
    for (bool blood : {true, false, true}) {
        EventHandler::addEvent(E::makeDamageEvent(900, 901, 0, 0, HexCombatHandler::NO_DICE,
                                                     HexCombatHandler::ABILITY_ATTACK_SOURCE, blood));
        drain();
    }
    ASSERT_EQ(itemsAt(cell).size(), before + 2);
    const HexItem* last = world.getItem(itemsAt(cell).back());
    EXPECT_EQ(static_cast<uint64_t>(last->getProperty(HexItem::TYPE)), bloodType);
    EXPECT_EQ(last->getProperty(HexItem::ORIENTATION), 4);
}

} // namespace
