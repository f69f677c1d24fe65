/*
 * Tests an ability that takes an amount of a property from a target creature and gives the user an
 * item for it. A use checks the target, charges it at once, and then delivers the item, either
 * directly or after the flight of a projectile. Delivery prefers a stack or slot in the user's
 * inventory and falls back to the ground. The tests follow both ends: the property of the target,
 * and the item stacks in the inventory, on the tile or in the whole world.
 */
#include "abilities/ExtractFromPropertyAbility.h"

#include "UtilityAbilityFixture.h"
#include "tasks/ItemGrabber.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace utility_world;
using A = HexAbility;
using C = HexCreature;
using E = HexEvent;
using ability_world::EFFECTIVE;

class ExtractFromPropertyAbilityTest : public UtilityAbilityTest {
protected:
    void SetUp() override {
        UtilityAbilityTest::SetUp();
        milker = spawn("human", HexCoord(5, 5, 1));
        cow = spawn("alpaca", HexCoord(6, 5, 1));
        // Exactly the cost of one use, so the first use is allowed and the second is not.
        setNutrition(cow, 2);
        milk = instance<ExtractFromPropertyAbility>(define("milk", "EXTRACT_FROM_PROPERTY",
                                                       {{"ITEM", "milk_flask"},
                                                        {"TARGET_PROPERTY", "CURRENT_NUTRITION"},
                                                        {"TARGET_PROPERTY_COST", "2"},
                                                        {"TARGET_LIST", "animals"},
                                                        {"EXTRACT_EFFECT", "white_clink"},
                                                        {"ARRIVE_EFFECT", "dust_puff"}}));
    }
    static void setNutrition(HexCreature* creature, int32_t value) {
        // The maximum is raised first, so that the values used here, up to 50, lie below it.
        creature->setProperty(C::MAX_NUTRITION, 100, EFFECTIVE);
        creature->setProperty(C::CURRENT_NUTRITION, value, EFFECTIVE);
    }
    A::ExecuteCheckResult check(ExtractFromPropertyAbility* ability, HexCreature* target) {
        // Passes the target's real cell and id together, so the result depends on the state of the
        // two creatures and not on a mismatch between cell and id.
        return ability->checkTargetConditions(milker->getId(), target->getPos(), HexFace::Face(6), target->getId());
    }
    uint64_t inventory() const {
        return static_cast<uint64_t>(milker->getProperty(C::INVENTORY_ID, EFFECTIVE));
    }
    // The milk stacks in the milker's inventory, in slot order.
    std::vector<int32_t> milkStacks() {
        std::vector<int32_t> stacks;
        for (uint64_t id : container(inventory())->getAllSlots()) {
            // An empty slot holds 0, which must be ruled out before the item is looked up.
            if (id != 0 && static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE)) ==
                               item_world::itemType("milk_flask")) {
                stacks.push_back(stackOf(world.getItem(id)));
            }
        }
        return stacks;
    }

    // Milk of every live item of the world, wherever it lies.
    int32_t milkInTheWorld() {
        int32_t total = 0;
        for (const auto& [id, item] : world.getAllItems()) {
            // The world's list can still contain erased items, so those that are no longer valid
            // are left out of the sum.
            if (item->getProperty(HexItem::VALID) == 1 &&
                static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == item_world::itemType("milk_flask")) {
                total += stackOf(item.get());
            }
        }
        return total;
    }

    HexCreature* milker = nullptr;
    HexCreature* cow = nullptr;
    ExtractFromPropertyAbility* milk = nullptr;
};

TEST_F(ExtractFromPropertyAbilityTest, TheTargetPaysTheCostAndTheUserGetsOneItemWithEffects) {
    flat_world::EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    EXPECT_EQ(check(milk, cow), A::CAN_EXECUTE); // exactly the cost is enough
    EXPECT_TRUE(milk->canTargetCreature(cow->getId()));
    use(milk, milker->getId(), cow->getPos(), cow->getId());
    // The cost of 2 is taken from the 2 the cow had.
    EXPECT_EQ(cow->getProperty(C::CURRENT_NUTRITION, EFFECTIVE), 0);
    EXPECT_EQ(milkStacks(), std::vector<int32_t>{1});
    const std::vector<flat_world::Recorded> seen = effects.take();
    // Without a projectile both effects belong to the same use: first the extraction on the cow,
    // then the arrival on the milker.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::CREATURE_ID), cow->getId());
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::EFFECT_ID), effectId("white_clink"));
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(E::CREATURE_ID), milker->getId());
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(E::EFFECT_ID), effectId("dust_puff"));

    // The cow now has 0 of the 2 needed. The check names the reason, while canTargetCreature just
    // answers no.
    EXPECT_EQ(check(milk, cow), A::NOT_ENOUGH_NUTRITION);
    EXPECT_FALSE(milk->canTargetCreature(cow->getId()));
}

TEST_F(ExtractFromPropertyAbilityTest, TooLittleOfThePropertyGivesTheShortageOfItsKind) {
    struct Case {
        const char* property;
        C::Property current;
        A::ExecuteCheckResult shortage;
    };
    // Stamina, mana and nutrition have a shortage result of their own, and both mana colours share
    // one. Health has none, so the creature counts as an invalid target.
    const std::vector<Case> cases = {
        {"CURRENT_STAMINA", C::CURRENT_STAMINA, A::NOT_ENOUGH_STAMINA},
        {"CURRENT_BLUE_MANA", C::CURRENT_BLUE_MANA, A::NOT_ENOUGH_MANA},
        {"CURRENT_BLACK_MANA", C::CURRENT_BLACK_MANA, A::NOT_ENOUGH_MANA},
        {"CURRENT_NUTRITION", C::CURRENT_NUTRITION, A::NOT_ENOUGH_NUTRITION},
        {"CURRENT_HEALTH", C::CURRENT_HEALTH, A::INVALID_TARGET_CREATURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // The property's name also serves as the ability's name, which gives every case a
        // definition of its own. No target list is set.
        auto* ability = instance<ExtractFromPropertyAbility>(define(
            c.property, "EXTRACT_FROM_PROPERTY",
            {{"ITEM", "milk_flask"}, {"TARGET_PROPERTY", c.property}, {"TARGET_PROPERTY_COST", "5"}}));
        EXPECT_EQ(ability->getShortageResult(), c.shortage);
        // Finds the maximum that belongs to the current value, so one loop can serve all the
        // properties.
        cow->setProperty(C::getTickingProperties(c.current).max, 100, EFFECTIVE);
        cow->setProperty(c.current, 5, EFFECTIVE);
        EXPECT_EQ(check(ability, cow), A::CAN_EXECUTE);
        // One below the cost of 5. Together with the passing check at 5 this pins the limit:
        // having the exact cost is enough.
        cow->setProperty(c.current, 4, EFFECTIVE);
        EXPECT_EQ(check(ability, cow), c.shortage);
    }
}

TEST_F(ExtractFromPropertyAbilityTest, TargetsOutsideTheListOrDeadOrOutOfReachAreRefused) {
    HexCreature* person = spawn("human", HexCoord(5, 6, 1));
    // Plenty to pay the cost of 2, so the refusal can come from the target list alone. The alpaca
    // below gets the same amount, which leaves distance as its only obstacle.
    setNutrition(person, 50);
    EXPECT_EQ(check(milk, person), A::INVALID_TARGET_CREATURE);
    EXPECT_FALSE(milk->canTargetCreature(person->getId()));

    HexCreature* far = spawn("alpaca", HexCoord(9, 5, 1));
    setNutrition(far, 50);
    EXPECT_EQ(check(milk, far), A::CANNOT_REACH);

    cow->kill();
    drain();
    EXPECT_EQ(check(milk, cow), A::INVALID_TARGET_CREATURE);
    // No creature has this id, and the check must answer that without relying on one.
    EXPECT_EQ(milk->checkTargetConditions(milker->getId(), HexCoord(), HexFace::Face(6), 987654),
              A::INVALID_TARGET_CREATURE);
}

TEST_F(ExtractFromPropertyAbilityTest, APartialStackGrowsAndAFullInventoryDropsTheItemAtTheUsersFeet) {
    // Asks the grabber for the slot it would choose itself, so the flasks lie where a delivery
    // looks. A container id of 0 means that no slot is free.
    const ItemGrabber::ContainerSlot hand = ItemGrabber::getGrabTargetContainer(inventory(), HexItem::INVENTORY_SLOT, &world);
    ASSERT_NE(hand.first, 0u);
    HexItem* flasks = makeIn("milk_flask", hand.first, hand.second, 2);
    drain();
    // Calls the delivery directly, so no target is needed or charged. The stack of 2 grows to 3
    // and no second stack appears.
    milk->deliverItem(milker->getId());
    drain();
    EXPECT_EQ(stackOf(flasks), 3);
    EXPECT_EQ(milkStacks(), std::vector<int32_t>{3});

    flasks->setProperty(HexItem::CURRENT_STACK_SIZE, 5); // full
    // Fills the inventory with apples, asking for the next free slot after each one, until the
    // grabber finds none. Apples cannot take milk onto their stacks, so the full flask stack is
    // the only milk there.
    for (ItemGrabber::ContainerSlot slot = ItemGrabber::getGrabTargetContainer(inventory(), HexItem::INVENTORY_SLOT, &world);
         slot.first != 0; slot = ItemGrabber::getGrabTargetContainer(inventory(), HexItem::INVENTORY_SLOT, &world)) {
        makeIn("apple", slot.first, slot.second);
    }
    drain();
    milk->deliverItem(milker->getId());
    drain();
    // The full stack stays at 5 and the new flask lies on the user's tile as a stack of 1.
    EXPECT_EQ(milkStacks(), std::vector<int32_t>{5});
    std::vector<int32_t> onGround;
    for (uint64_t id : itemsAt(milker->getPos())) {
        if (static_cast<uint64_t>(world.getItem(id)->getProperty(HexItem::TYPE)) == item_world::itemType("milk_flask")) {
            onGround.push_back(stackOf(world.getItem(id)));
        }
    }
    EXPECT_EQ(onGround, std::vector<int32_t>{1});
}

TEST_F(ExtractFromPropertyAbilityTest, WithAProjectileTheItemArrivesAfterTheFlightUnlessTheReceiverDied) {
    // The cooldown of 0 lets the ability be used a second time within the test.
    auto* squirt = instance<ExtractFromPropertyAbility>(define("squirt", "EXTRACT_FROM_PROPERTY",
                                                           {{"ITEM", "milk_flask"},
                                                            {"TARGET_PROPERTY", "CURRENT_NUTRITION"},
                                                            {"TARGET_PROPERTY_COST", "1"},
                                                            {"COOLDOWN", "0"},
                                                            {"PROJECTILE_EFFECT", "milk_squirt"}}));
    flat_world::EventRecorder flights({E::VISUAL_EFFECT_PROJECTILE_EVENT});
    const uint32_t start = now();
    use(squirt, milker->getId(), cow->getPos(), cow->getId());
    // The cow pays when the projectile leaves, 2 down to 1, although the item is still 10 ticks
    // away.
    EXPECT_EQ(cow->getProperty(C::CURRENT_NUTRITION, EFFECTIVE), 1);
    const std::vector<flat_world::Recorded> flight = flights.take();
    ASSERT_EQ(flight.size(), 1u);
    // The flight runs from the target to the user, since it is the item that travels.
    EXPECT_EQ(flight[0].event->getValue<HexCoord>(E::POS), cow->getPos());
    EXPECT_EQ(flight[0].event->getValue<HexCoord>(E::TARGET_POS), milker->getPos());
    EXPECT_EQ(flight[0].event->getValue<uint32_t>(E::END_TICK), start + 10); // one tile, 10 ticks a tile
    runUntil(start + 9);
    EXPECT_TRUE(milkStacks().empty());
    // The item is held as a pending delivery until the flight ends, and that entry goes away on
    // arrival.
    EXPECT_EQ(squirt->getPendingDeliveryCount(), 1u);
    runTick(start + 10);
    EXPECT_EQ(milkStacks(), std::vector<int32_t>{1});
    EXPECT_EQ(squirt->getPendingDeliveryCount(), 0u);

    setNutrition(cow, 5);
    use(squirt, milker->getId(), cow->getPos(), cow->getId());
    EXPECT_EQ(cow->getProperty(C::CURRENT_NUTRITION, EFFECTIVE), 4);
    // Killed while the second flask is in flight, after the cow has already paid for it.
    milker->kill();
    drain();
    // Twice the flight time of 10 ticks, so the second delivery has come due.
    runUntil(now() + 20);
    // The one flask is from the first use. Counting the whole world also rules out that the second
    // was dropped on the ground.
    EXPECT_EQ(milkInTheWorld(), 1); // taken from the cow, given to no one
    EXPECT_EQ(squirt->getPendingDeliveryCount(), 0u);
}

} // namespace
