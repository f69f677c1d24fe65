/*
 * Tests an ability that makes one creature the slave of another. A use passes the target checks,
 * pays fixed costs plus a share that grows with the target, and ends in the master manager, which
 * records the master and the mana blocked for control. The ability keeps its own list of enslaved
 * creatures beside those records, and the later tests show how both change when the item holding
 * the ability moves. Results depend on queued events and on the current tick, so events are
 * drained and the clock is stepped before they are read.
 */
#include "abilities/ControlCreatureAbility.h"

#include "CreatureControlFixture.h"
#include "abilities/RaiseCreatureAbility.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace creature_control;
using flat_world::EventRecorder;
using Shares = std::array<int32_t, MANA_COLOR_COUNT>;

constexpr uint64_t MASTER = 3101;
constexpr uint64_t TARGET = 3102;
constexpr uint64_t OTHER = 3103;
constexpr uint64_t FAR = 3104;
const HexFace::Face TOP = HexFace::Face(6);

// Puts the master at (5, 5, 1) and the target in the next column, which is within the default
// range of 1.
class ControlCreatureAbilityTest : public CreatureControlTest {
protected:
    void SetUp() override {
        CreatureControlTest::SetUp();
        master = addCarrier(MASTER, HexCoord(5, 5, 1));
        target = addCarrier(TARGET, HexCoord(6, 5, 1));
        nextTick(); // past the fresh-ability cooldown start
    }
    // The default factor of 0.0 means no variable cost, so tests that are not about payment work
    // with the fixed costs alone.
    std::unique_ptr<ControlCreatureAbility> make(int32_t range = 1, double factor = 0.0, uint64_t effect = 0) {
        return std::make_unique<ControlCreatureAbility>(&world, 1, HexAbility::TARGET_CREATURE,
                                                        HexAbility::NO_GROUP, 77, 0, range, factor, slaveBrainId(),
                                                        effect);
    }
    ControlCreatureAbility* add(std::unique_ptr<ControlCreatureAbility> ability) {
        // The raw pointer is taken before ownership passes to the world, which keeps the ability
        // alive from then on.
        ControlCreatureAbility* raw = ability.get();
        world.addAbility(std::move(ability));
        return raw;
    }
    // The ability aims at a creature id, so the helpers pass a default position and a fixed face.
    HexAbility::ExecuteCheckResult check(ControlCreatureAbility* ability, uint64_t user, uint64_t aimed) {
        return ability->checkTargetConditions(user, HexCoord(), TOP, aimed);
    }
    void use(ControlCreatureAbility* ability, uint64_t user, uint64_t aimed) {
        ability->execute(user, HexCoord(), TOP, aimed);
        drain();
    }
    // A target whose size is health + stamina + each mana maximum less 10.
    void setSize(HexCreature* creature, int32_t health, int32_t stamina, int32_t manaMax) {
        // Both layers get the same values, so the size does not depend on which of them is read.
        for (auto layer : {C::BASE_PROPERTIES, EFFECTIVE}) {
            creature->setProperty(C::MAX_HEALTH, health, layer);
            creature->setProperty(C::MAX_STAMINA, stamina, layer);
            for (ManaColor color : {BLUE, RED, BROWN, WHITE, BLACK}) {
                creature->setProperty(C::getManaTickingProperties(color).max, manaMax, layer);
            }
        }
    }

    HexCreature* master = nullptr;
    HexCreature* target = nullptr;
};

TEST_F(ControlCreatureAbilityTest, VariableCostGrowsWithTheTargetAndIsSplitOverThePayingColours) {
    struct Case {
        const char* what;
        double factor;
        // A colour pays a variable share only if its fixed cost here is not zero. The amount does
        // not weigh the split: costs of 2, 3 and 1 still share almost evenly.
        Shares fixed;          // the ability's fixed mana costs
        int32_t health, stamina, manaMax;
        Shares expected;
    };
    // In the second case 50 + 20 + 5 * (10 - 10) = 70, and a tenth of that is 7; 7 / 3 gives 2
    // each and the 1 left over goes to blue. In the last case -20 / 3 is cut to -6 each, and the
    // remaining -2 is dropped.
    const Case cases[] = {
        // 60 + 13 + 5 * (16 - 10) = 103; 51.5 rounds to 52.
        {"halves round away from zero", 0.5, {1, 1, 0, 0, 0}, 60, 13, 16, {26, 26, 0, 0, 0}},
        // 7 over three colours: the remainder goes to the first.
        {"remainder to the first colours", 0.1, {2, 0, 3, 0, 1}, 50, 20, 10, {3, 0, 2, 0, 2}},
        {"no factor", 0.0, {5, 5, 0, 0, 0}, 60, 13, 16, {0, 0, 0, 0, 0}},
        {"no colour pays", 0.5, {0, 0, 0, 0, 0}, 60, 13, 16, {0, 0, 0, 0, 0}},
        // 10 + 0 + 5 * (0 - 10) = -40; -20 over three colours, no extra.
        {"a negative amount gives no extra", 0.5, {1, 0, 1, 0, 1}, 10, 0, 0, {-6, 0, -6, 0, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlCreatureAbility* ability = add(make(1, c.factor));
        ability->setManaCosts(c.fixed);
        setSize(target, c.health, c.stamina, c.manaMax);
        EXPECT_EQ(ability->getVariableManaCostSplit(TARGET), c.expected);
        // Id 0 names no creature, so the split is all zeros even when the factor and the paying
        // colours would give a cost.
        EXPECT_EQ(ability->getVariableManaCostSplit(0), (Shares{}));
    }
}

TEST_F(ControlCreatureAbilityTest, ChecksRefuseTheUserPlayersTheUnreachableAndTheGone) {
    // With a range of 2, the creature two columns away can be reached and the one three columns
    // away cannot.
    ControlCreatureAbility* ability = add(make(2));
    EXPECT_EQ(check(ability, MASTER, TARGET), HexAbility::CAN_EXECUTE);
    EXPECT_EQ(check(ability, MASTER, MASTER), HexAbility::INVALID_TARGET_CREATURE);

    // Out of range: three columns away.
    addCarrier(FAR, HexCoord(8, 5, 1));
    EXPECT_EQ(check(ability, MASTER, FAR), HexAbility::CANNOT_REACH);

    // In range but behind a wall.
    addCarrier(OTHER, HexCoord(5, 7, 1));
    // Passing here first shows that distance is not the reason for the refusal after the wall is
    // built.
    EXPECT_EQ(check(ability, MASTER, OTHER), HexAbility::CAN_EXECUTE);
    // Fills levels 1 to 6 of the column between the master and the other creature.
    for (int32_t z = 1; z <= 6; ++z) terrain->setTile(HexCoord(5, 6, z), flat_world::tileId("stone_wall"));
    EXPECT_EQ(check(ability, MASTER, OTHER), HexAbility::CANNOT_REACH);

    // A player's creature.
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(TARGET));
    drain();
    // The same target passed at the top of this test; only the event that made it a main creature
    // has changed the answer.
    EXPECT_EQ(check(ability, MASTER, TARGET), HexAbility::INVALID_TARGET_CREATURE);

    // A creature that died, or that the world no longer holds, is no target.
    HexCreature* dying = addCarrier(3105, HexCoord(4, 5, 1));
    // Only the effective value is cleared, so this creature is still in the world, unlike the id
    // 999999 checked below.
    dying->setProperty(C::ALIVE, 0, EFFECTIVE);
    EXPECT_EQ(check(ability, MASTER, 3105), HexAbility::INVALID_TARGET_CREATURE);
    EXPECT_EQ(check(ability, MASTER, 999999), HexAbility::INVALID_TARGET_CREATURE);
}

TEST_F(ControlCreatureAbilityTest, ManaCheckCountsTheVariableShareAndPassesAtExactlyTheNeed) {
    ControlCreatureAbility* ability = add(make(1, 0.5));
    ability->setManaCost(BLUE, 4);
    setSize(target, 60, 13, 16); // 103 -> 52, all on blue
    // Blue is the only colour with a fixed cost, so it carries the whole variable share: 4 + 52 =
    // 56 is just enough, and 55 is one short.
    master->setProperty(C::CURRENT_BLUE_MANA, 56, EFFECTIVE);
    EXPECT_EQ(check(ability, MASTER, TARGET), HexAbility::CAN_EXECUTE);
    master->setProperty(C::CURRENT_BLUE_MANA, 55, EFFECTIVE);
    EXPECT_EQ(check(ability, MASTER, TARGET), HexAbility::NOT_ENOUGH_MANA);
}

TEST_F(ControlCreatureAbilityTest, ControlPaysBothCostsEnslavesWithTheBrainAndBlocksTheControlCosts) {
    const uint64_t effect = HexVisualEffectLibrary::getInstance()->getVisualEffectId("white_clink");
    // Id 0 would mean no effect, and the effect event expected below would then prove nothing.
    ASSERT_NE(effect, 0u);
    ControlCreatureAbility* ability = add(make(1, 0.5, effect));
    ability->setManaCosts({4, 2, 0, 0, 0});
    setSize(target, 60, 13, 16); // 52: 26 blue, 26 red
    EventRecorder events({HexEvent::MANA_USE_EVENT, HexEvent::TRIGGER_EFFECT_EVENT,
                          HexEvent::CREATURE_MASTER_CHANGED_EVENT});

    use(ability, MASTER, TARGET);
    EXPECT_EQ(mana(master, BLUE), 100 - 4 - 26);
    EXPECT_EQ(mana(master, RED), 100 - 2 - 26);
    // Kept in order of arrival, so the comparison below also checks which payment comes first.
    std::vector<std::pair<int32_t, int32_t>> paid; // colour, amount
    uint64_t effectOn = 0;
    int changes = 0;
    for (const flat_world::Recorded& entry : events.take()) {
        if (entry.type == HexEvent::MANA_USE_EVENT) {
            paid.emplace_back(entry.event->getValue<int32_t>(HexEvent::MANA_COLOR),
                              entry.event->getValue<int32_t>(HexEvent::MANA_VALUE));
        } else if (entry.type == HexEvent::TRIGGER_EFFECT_EVENT) {
            effectOn = entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        } else {
            // The recorder listens to three event types, so what is left here is a change of
            // master.
            ++changes;
        }
    }
    // The fixed costs first (by the framework), then the variable shares.
    EXPECT_EQ(paid, (std::vector<std::pair<int32_t, int32_t>>{{BLUE, 4}, {RED, 2}, {BLUE, 26}, {RED, 26}}));
    EXPECT_EQ(effectOn, TARGET);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(masters->getMaster(TARGET), MASTER);
    EXPECT_EQ(target->getProperty(C::BRAIN, EFFECTIVE), static_cast<int32_t>(slaveBrainId()));
    // The manager records fixed and variable cost together for each colour: 4 + 26 = 30 blue and 2
    // + 26 = 28 red. The same amounts are then blocked for the master.
    EXPECT_EQ(masters->getAllControlManaCosts().at(TARGET),
              (HexCreatureMasterManager::ManaCosts{30, 28, 0, 0, 0}));
    EXPECT_EQ(value(master, C::BLOCKED_BLUE_MANA), 30);
    EXPECT_EQ(ability->getEnslavedCreatures(), (std::vector<uint64_t>{TARGET}));

    // Again on the held creature: paid again, nothing else changes.
    runTick(now() + 500);
    use(ability, MASTER, TARGET);
    // The second use costs another 4 + 26, which leaves 40 of the 100 blue. The blocked amount
    // stays at 30 and does not add up to 60, because the creature is held only once.
    EXPECT_EQ(mana(master, BLUE), 100 - 2 * 30);
    EXPECT_EQ(value(master, C::BLOCKED_BLUE_MANA), 30);
    EXPECT_EQ(ability->getEnslavedCreatures(), (std::vector<uint64_t>{TARGET}));
}

TEST_F(ControlCreatureAbilityTest, ATakenOverSlaveStaysWithItsNewMasterWhenTheOldListIsReleased) {
    HexItem* rod = nullptr;
    ControlCreatureAbility* first = addToItem(make(), rod);
    mover->moveItem(rod->getId(), 1, inventoryOf(master), 0);
    addCarrier(OTHER, HexCoord(6, 6, 1));
    // This ability sits on no item, so the later move of the rod concerns only the first one.
    ControlCreatureAbility* second = add(make());
    // The first ability looks up its item and carrier only once the tick has moved on.
    nextTick();
    ASSERT_EQ(first->getCarryingCreatureId(), MASTER);

    use(first, MASTER, TARGET);
    ASSERT_EQ(masters->getMaster(TARGET), MASTER);
    use(second, OTHER, TARGET);
    EXPECT_EQ(masters->getMaster(TARGET), OTHER);
    // The takeover changes the manager's record but not the first ability's list. That stale entry
    // is why a release must go by the current master and not by the list alone.
    EXPECT_EQ(first->getEnslavedCreatures(), (std::vector<uint64_t>{TARGET}));

    // The rod leaves its carrier: its list empties, the slave keeps its master.
    mover->moveItem(rod->getId(), 1, HexCoord(4, 4, 1), 0);
    drain();
    EXPECT_EQ(first->getCarryingCreatureId(), 0u);
    EXPECT_TRUE(first->getEnslavedCreatures().empty());
    EXPECT_EQ(masters->getMaster(TARGET), OTHER);
    // A release would have put the original brain back, so the slave brain shows that none took
    // place.
    EXPECT_EQ(target->getProperty(C::BRAIN, EFFECTIVE), static_cast<int32_t>(slaveBrainId()));
}

// The carrier of an item and what a change of carrier releases, for a kind
// not usable from the inventory (control) and one that is (raise).
class CarrierTrackingTest : public ControlCreatureAbilityTest {
protected:
    void SetUp() override {
        ControlCreatureAbilityTest::SetUp();
        other = addCarrier(OTHER, HexCoord(4, 5, 1));
        slave = addCarrier(3106, HexCoord(5, 6, 1));
        control = addToItem(make(), rod);
        // These 3 blue become the blocked mana that shows whether the master still pays for
        // control.
        control->setManaCost(BLUE, 3);
        raise = addToItem(std::make_unique<RaiseCreatureAbility>(
                              &world, 2, HexAbility::TARGET_ITEM, HexAbility::NO_GROUP, 0, 0,
                              std::vector<RaiseCreatureAbility::RaisableCreature>{{0, 1.0}}, 0, 0, 1, 0, 0),
                          wand);
        // This setting is the only one that lets an item inside a bag still count as carried; the
        // rod's ability does not get it.
        raise->setUseableFromInventory(true);
        bag = makeIn("leather_bag", inventoryOf(master), 5);
    }
    // Puts both items in the master's inventory and lets each ability enslave
    // one creature for the master.
    void carryAndEnslave() {
        mover->moveItem(rod->getId(), 1, inventoryOf(master), 0);
        mover->moveItem(wand->getId(), 1, inventoryOf(master), 1);
        nextTick();
        ASSERT_EQ(control->getCarryingCreatureId(), MASTER);
        ASSERT_EQ(raise->getCarryingCreatureId(), MASTER);
        use(control, MASTER, TARGET);
        // The raise ability is not executed here. Its slave is entered by hand in both places a
        // real one would appear: the manager, which knows the master, and the ability's list,
        // which says whom to release.
        masters->enslaveCreature(MASTER, slave->getId(), slaveBrainId(), {}, 0);
        raise->setEnslavedCreatures({slave->getId()});
        drain();
        ASSERT_EQ(masters->getMaster(TARGET), MASTER);
        // The raised slave was entered with no costs, so the 3 blocked here come from the control
        // ability alone.
        ASSERT_EQ(value(master, C::BLOCKED_BLUE_MANA), 3);
    }

    HexCreature* other = nullptr;
    HexCreature* slave = nullptr;
    HexItem* rod = nullptr;
    HexItem* wand = nullptr;
    HexItem* bag = nullptr;
    ControlCreatureAbility* control = nullptr;
    RaiseCreatureAbility* raise = nullptr;
};

TEST_F(CarrierTrackingTest, TheItemIsFoundOneTickAfterConstructionAndARestoredListIsKept) {
    mover->moveItem(rod->getId(), 1, inventoryOf(master), 0);
    // Sets the list before the ability knows its carrier, as after loading a saved state. Finding
    // the first carrier must not be taken for a change of carrier, which would empty the list and
    // free the slave.
    control->setEnslavedCreatures({TARGET, 42});
    masters->enslaveCreature(MASTER, TARGET, slaveBrainId(), {}, 0);
    drain();
    // Draining events is not enough: the lookup waits for the tick to advance, so item and carrier
    // are still 0.
    EXPECT_EQ(control->getItemId(), 0u);
    EXPECT_EQ(control->getCarryingCreatureId(), 0u);
    nextTick();
    EXPECT_EQ(control->getItemId(), rod->getId());
    EXPECT_EQ(control->getCarryingCreatureId(), MASTER);
    EXPECT_EQ(control->getEnslavedCreatures(), (std::vector<uint64_t>{TARGET, 42}));
    EXPECT_EQ(masters->getMaster(TARGET), MASTER);

    // An ability on no item never has a carrier.
    ControlCreatureAbility* loose = add(make());
    nextTick();
    EXPECT_EQ(loose->getItemId(), 0u);
    EXPECT_EQ(loose->getCarryingCreatureId(), 0u);
}

TEST_F(CarrierTrackingTest, MovesWithinTheInventoryKeepTheCarrier) {
    carryAndEnslave();
    // The slot changes but the container does not, so nothing is released.
    mover->moveItem(rod->getId(), 1, inventoryOf(master), 3);
    drain();
    EXPECT_EQ(control->getCarryingCreatureId(), MASTER);
    EXPECT_EQ(masters->getMaster(TARGET), MASTER);
    EXPECT_EQ(control->getEnslavedCreatures(), (std::vector<uint64_t>{TARGET}));
}

TEST_F(CarrierTrackingTest, ABagInTheInventoryCarriesOnlyWhatIsUsableFromTheInventory) {
    carryAndEnslave();
    const int32_t originalBrain = 0; // the test creatures start without brain
    // Both items go into the same bag inside the master's inventory, so the different results
    // below come from the usable-from-inventory setting alone.
    mover->moveItem(rod->getId(), 1, bag->getContainerId(), 0);
    mover->moveItem(wand->getId(), 1, bag->getContainerId(), 1);
    drain();
    EXPECT_EQ(control->getCarryingCreatureId(), 0u);
    EXPECT_EQ(masters->getMaster(TARGET), 0u);
    // The release also gives the creature back the brain it had before it was enslaved.
    EXPECT_EQ(target->getProperty(C::BRAIN, EFFECTIVE), originalBrain);
    EXPECT_TRUE(control->getEnslavedCreatures().empty());

    EXPECT_EQ(raise->getCarryingCreatureId(), MASTER);
    EXPECT_EQ(masters->getMaster(slave->getId()), MASTER);
    EXPECT_EQ(raise->getEnslavedCreatures(), (std::vector<uint64_t>{slave->getId()}));
}

TEST_F(CarrierTrackingTest, HandingTheItemOverReleasesTheOldCarriersSlavesFirst) {
    carryAndEnslave();
    mover->moveItem(rod->getId(), 1, inventoryOf(other), 2);
    drain();
    EXPECT_EQ(control->getCarryingCreatureId(), OTHER);
    EXPECT_EQ(masters->getMaster(TARGET), 0u);
    // The slaves are set free and not handed on: the new carrier gets the item with nobody
    // attached to it.
    EXPECT_TRUE(masters->getSlaves(OTHER).empty());
    // The old master no longer pays for the control.
    EXPECT_EQ(value(master, C::BLOCKED_BLUE_MANA), 0);
    EXPECT_TRUE(masters->getControlEffects(TARGET).empty());

    // Dropped on the ground: nobody carries it; the wand's slave goes too.
    mover->moveItem(wand->getId(), 1, HexCoord(4, 4, 1), 0);
    drain();
    EXPECT_EQ(raise->getCarryingCreatureId(), 0u);
    EXPECT_EQ(masters->getMaster(slave->getId()), 0u);
}

TEST_F(CarrierTrackingTest, ADeletedCarriedItemKeepsItsCarrierAndItsSlaves) {
    carryAndEnslave();
    // Erasing the item is not treated as a change of carrier, so the ability keeps its last known
    // carrier and nobody is released.
    world.eraseItem(rod->getId());
    drain();
    EXPECT_EQ(control->getCarryingCreatureId(), MASTER);
    EXPECT_EQ(masters->getMaster(TARGET), MASTER);
    EXPECT_EQ(control->getEnslavedCreatures(), (std::vector<uint64_t>{TARGET}));
}

} // namespace
