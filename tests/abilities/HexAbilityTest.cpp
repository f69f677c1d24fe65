/*
 * Tests the steps all abilities share when used, through a probe subclass whose own check and
 * effect the test controls. A use first passes the cooldown, the costs and the probe's own check;
 * a refusal at any of them sends a message and changes nothing. After that the costs are paid, the
 * effect runs and the use is announced. The tests call execute directly and then drain the queue,
 * since payments, messages and announcements are observed as events. The caster starts with 20
 * stamina and 10 each of blue mana, red mana and nutrition, which the cost figures are built
 * around.
 */
#include "abilities/HexAbility.h"

#include "AbilityWorldFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using flat_world::EventRecorder;
using flat_world::Recorded;

constexpr uint64_t CASTER = 2101;

// A kind whose own check answers what the test sets, counting its effects.
class ProbeAbility : public HexAbility {
public:
    // NO_GROUP by default, so the cooldown under test is the ability's own and not one kept on the
    // creature for a group.
    ProbeAbility(HexWorld* world, DelayGroup group = NO_GROUP)
        : HexAbility(world, 1, TARGET_CREATURE, group, 0, 0) {}
    ExecuteCheckResult answer = CAN_EXECUTE;
    int effects = 0;
    // Starts at a value no test uses as executor, so a recorded 0 proves that the effect ran
    // without a user.
    uint64_t lastExecutor = 99;

protected:
    ExecuteCheckResult can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) override { return answer; }
    void execute_custom(uint64_t executor, HexCoord, HexFace::Face, uint64_t) override {
        ++effects;
        lastExecutor = executor;
    }
};

class HexAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        caster = addCaster(CASTER, HexCoord(8, 8, 1));
        auto made = std::make_unique<ProbeAbility>(&world);
        // The raw pointer is taken before ownership moves away in the next statement; the tests
        // work through it from then on.
        probe = made.get();
        addAbility(std::move(made));
        caster->addAbility(probe->getId());
        drain();
    }
    // Goes straight to execute instead of posting a request, so the manager's checks play no part.
    // The target values are arbitrary because the probe ignores them.
    void use(uint64_t executor = CASTER) {
        probe->execute(executor, HexCoord(0, 0, 0), HexFace::Face(6), 0);
        drain();
    }

    HexCreature* caster = nullptr;
    ProbeAbility* probe = nullptr;
};

TEST_F(HexAbilityTest, CooldownCountsFromTheLastUseInclusive) {
    probe->setCooldown(50);
    runTick(START_TICK + 10);
    use();
    ASSERT_EQ(probe->effects, 1);
    const uint32_t used = now();
    EXPECT_EQ(probe->getRemainingCooldown(), 50u);
    runTick(used + 50);
    // A remaining cooldown of 0 does not yet mean usable. At used + 50 nothing remains but the
    // check still refuses, because the current tick must be greater than last use plus cooldown;
    // used + 51 is the first tick that passes.
    EXPECT_EQ(probe->getRemainingCooldown(), 0u);
    EXPECT_EQ(probe->canExecute(CASTER, HexCoord(), HexFace::Face(6), 0), HexAbility::ON_COOLDOWN);
    runTick(used + 51);
    EXPECT_EQ(probe->canExecute(CASTER, HexCoord(), HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);

    // A fresh ability waits out one cooldown from tick 0, even without a user.
    ProbeAbility fresh(&world);
    // The last use is 0 and the tick is used + 51. A cooldown of used + 51 is therefore just not
    // passed, while used + 50 is.
    fresh.setCooldown(used + 51);
    EXPECT_EQ(fresh.canExecute(0, HexCoord(), HexFace::Face(6), 0), HexAbility::ON_COOLDOWN);
    fresh.setCooldown(used + 50);
    EXPECT_EQ(fresh.canExecute(0, HexCoord(), HexFace::Face(6), 0), HexAbility::CAN_EXECUTE);
    fresh.setCooldown(0);
    // At tick 0 even a cooldown of 0 refuses, since 0 is not greater than 0 + 0. This comes last
    // because it sets the shared tick handler back.
    TickHandler::getInstance()->setTick(0);
    EXPECT_EQ(fresh.canExecute(0, HexCoord(), HexFace::Face(6), 0), HexAbility::ON_COOLDOWN);
}

TEST_F(HexAbilityTest, ShortCostsAreRefusedWithTheirMessageAndNothingChanges) {
    struct Case {
        int32_t stamina, blue, red, nutrition; // the costs
        HexAbility::ExecuteCheckResult result;
        std::string message;
    };
    // Each row exceeds what the caster has by one, and the other costs are zero or exactly
    // affordable, except in the first row. In {20, 10, 11, 0} stamina and blue mana just suffice,
    // so the single missing red point decides. The first row shows that stamina is checked before
    // mana.
    const Case cases[] = {
        {21, 11, 0, 0, HexAbility::NOT_ENOUGH_STAMINA, "Not enough stamina"}, // both short: stamina named
        {0, 0, 11, 0, HexAbility::NOT_ENOUGH_MANA, "Not enough mana"},
        {20, 10, 11, 0, HexAbility::NOT_ENOUGH_MANA, "Not enough mana"},
        {21, 0, 0, 0, HexAbility::NOT_ENOUGH_STAMINA, "Not enough stamina"},
        {20, 10, 10, 11, HexAbility::NOT_ENOUGH_NUTRITION, "Not enough nutrition"},
    };
    InfoMessages messages;
    EventRecorder uses({E::ABILITY_USE_EVENT, E::STAMINA_USE_EVENT, E::MANA_USE_EVENT});
    for (const Case& c : cases) {
        probe->setStaminaCost(c.stamina);
        // The array runs blue, red, then three further colours that stay free.
        probe->setManaCosts({c.blue, c.red, 0, 0, 0});
        probe->setNutritionCost(c.nutrition);
        // canExecute only gives the answer; the message checked below comes from the use that
        // follows.
        EXPECT_EQ(probe->canExecute(CASTER, HexCoord(), HexFace::Face(6), 0), c.result);
        use();
        EXPECT_EQ(messages.take(), std::vector<Message>{refusal(CASTER, c.message)}) << c.message;
    }
    EXPECT_EQ(probe->effects, 0);
    // A refused use must not start the cooldown either, or the next row would be refused for that
    // instead of its cost.
    EXPECT_EQ(probe->getLastUseTick(), 0u);
    EXPECT_TRUE(uses.take().empty());
    EXPECT_EQ(value(caster, C::CURRENT_STAMINA), 20);
    EXPECT_EQ(value(caster, C::CURRENT_BLUE_MANA), 10);
    EXPECT_EQ(value(caster, C::CURRENT_NUTRITION), 10);

    // The kind's own refusal is sent the same way and stops everything too.
    probe->setManaCosts({});
    // With every cost back at nothing, the refusal can come only from the answer set below.
    probe->setStaminaCost(0);
    probe->setNutritionCost(0);
    probe->answer = HexAbility::INVALID_TARGET_CREATURE;
    use();
    EXPECT_EQ(messages.take(),
              std::vector<Message>{refusal(CASTER, "You can't use this on targeted creature")});
    EXPECT_EQ(probe->effects, 0);
    EXPECT_EQ(probe->getLastUseTick(), 0u);
}

TEST_F(HexAbilityTest, AUsePaysEachCostOnceThenAnnouncesItself) {
    // Costs equal to what the creature has pass and leave nothing.
    probe->setStaminaCost(20);
    probe->setManaCost(RED, 10);
    probe->setManaCost(10); // one int: blue only, red stays
    probe->setNutritionCost(10);
    probe->setCooldown(300);
    // Setting red and then blue separately leaves both at 10, so neither call wipes the other's
    // value.
    EXPECT_EQ(probe->getManaCosts(), (HexAbility::ManaCosts{10, 10, 0, 0, 0}));
    InfoMessages messages;
    EventRecorder events({E::ABILITY_USE_EVENT, E::STAMINA_USE_EVENT, E::MANA_USE_EVENT});
    use();
    EXPECT_TRUE(messages.take().empty());
    EXPECT_EQ(probe->effects, 1);
    EXPECT_EQ(probe->getLastUseTick(), START_TICK);
    for (C::Property spent : {C::CURRENT_STAMINA, C::CURRENT_BLUE_MANA, C::CURRENT_RED_MANA, C::CURRENT_NUTRITION}) {
        EXPECT_EQ(value(caster, spent), 0) << spent;
    }
    const std::vector<Recorded> recorded = events.take();
    // Stamina, blue mana, red mana and the use itself. Nutrition was paid too, as the loop above
    // shows, but it produces no event of the recorded types.
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].type, E::STAMINA_USE_EVENT);
    EXPECT_EQ(recorded[0].event->getValue<int32_t>(E::STAMINA_VALUE), 20);
    EXPECT_EQ(recorded[1].event->getValue<ManaColor>(E::MANA_COLOR), BLUE);
    EXPECT_EQ(recorded[2].event->getValue<ManaColor>(E::MANA_COLOR), RED);
    EXPECT_EQ(recorded[2].event->getValue<int32_t>(E::MANA_VALUE), 10);
    // The announcement is last, so a listener hears of a use only after its payments.
    const HexEvent& announced = *recorded[3].event;
    EXPECT_EQ(recorded[3].type, E::ABILITY_USE_EVENT);
    EXPECT_EQ(announced.getValue<uint64_t>(E::CREATURE_ID), CASTER);
    EXPECT_EQ(announced.getValue<uint64_t>(E::ABILITY_ID), probe->getId());
    EXPECT_EQ(announced.getValue<uint32_t>(E::TICK), START_TICK);

    // A second use on cooldown pays nothing more.
    caster->setProperty(C::CURRENT_STAMINA, 50, EFFECTIVE);
    use();
    EXPECT_EQ(messages.take(), std::vector<Message>{refusal(CASTER, "Ability is on cooldown")});
    EXPECT_EQ(value(caster, C::CURRENT_STAMINA), 50);
    EXPECT_EQ(probe->effects, 1);
}

TEST_F(HexAbilityTest, AnItemFiringOnItsOwnPaysNothingAndIsAnnouncedForNoCreature) {
    // Far more than the caster has: if executor 0 were charged or checked for costs at all, this
    // use could not go through.
    probe->setStaminaCost(500);
    probe->setManaCost(500);
    EventRecorder events({E::ABILITY_USE_EVENT, E::STAMINA_USE_EVENT, E::MANA_USE_EVENT});
    use(0);
    EXPECT_EQ(probe->effects, 1);
    EXPECT_EQ(probe->lastExecutor, 0u);
    const std::vector<Recorded> recorded = events.take();
    // The one event is the use itself; no stamina or mana event comes with it.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
    EXPECT_EQ(value(caster, C::CURRENT_STAMINA), 20);
}

TEST_F(HexAbilityTest, EffectServicesPostNothingForEffectZero) {
    EventRecorder events({E::TRIGGER_EFFECT_EVENT, E::DICE_USE_EVENT});
    probe->triggerEffect(HexCoord(1, 1, 1), CASTER, 0);
    probe->triggerTextEffect(HexCoord(1, 1, 1), CASTER, 0, "5");
    probe->reportDiceUse(CASTER); // no dice type
    drain();
    EXPECT_TRUE(events.take().empty());
    // Effect 0 stands for no effect, so the flight takes no time even over fifty columns, and a
    // caller can add the result without testing for it.
    EXPECT_EQ(probe->getProjectileFlightTime(0, HexCoord(0, 0, 0), HexCoord(50, 0, 0)), 0);
    EXPECT_EQ(probe->getEffectDuration(0), 0);

    probe->setDiceType(HexCombatHandler::SPELL_DICE);
    probe->reportDiceUse(CASTER);
    // Any other effect id is posted, together with its text. It follows the dice report, which
    // fixes the order checked below.
    probe->triggerTextEffect(HexCoord(1, 1, 1), CASTER, 12, "5");
    drain();
    const std::vector<Recorded> recorded = events.take();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].event->getValue<HexCombatHandler::DiceType>(E::DICE_TYPE), HexCombatHandler::SPELL_DICE);
    EXPECT_EQ(recorded[1].event->getValue<std::string>(E::TEXT), "5");

    InfoMessages messages;
    probe->sendExecuteInfoMessage(CASTER, HexAbility::CAN_EXECUTE);
    // A result without a text of its own still sends a message, with an empty string, where
    // CAN_EXECUTE sends "Executing".
    probe->sendExecuteInfoMessage(CASTER, HexAbility::ExecuteCheckResult(17));
    drain();
    EXPECT_EQ(messages.take(), (std::vector<Message>{refusal(CASTER, "Executing"), refusal(CASTER, "")}));
}

TEST_F(HexAbilityTest, AnExecutorTheWorldDoesNotKnowNeverPaysOnTheSharedPlaceholder) {
    // Whatever the placeholder holds, a use by an unknown id must not spend it:
    // every look-up of an unknown creature answers with that one object.
    HexCreature* placeholder = HexCreature::getInvalidCreature();
    // The placeholder is one object for the whole process, so its value is kept here and put back
    // below; otherwise later tests would find it changed.
    const int32_t heldBefore = value(placeholder, C::CURRENT_STAMINA);
    placeholder->setProperty(C::CURRENT_STAMINA, 500, EFFECTIVE); // kept within its maximum
    // Read back because the property may be capped below 500. A cost equal to this figure is just
    // affordable, and it must be above 0 or a wrong payment would leave no trace.
    const int32_t held = value(placeholder, C::CURRENT_STAMINA);
    ASSERT_GT(held, 0);
    probe->setStaminaCost(held); // affordable, so the use passes its check
    EventRecorder events({E::ABILITY_USE_EVENT, E::STAMINA_USE_EVENT});
    use(987654);
    // Read before the old value returns. Restoring comes ahead of the checks, because a failing
    // ASSERT would leave the test early and skip it.
    const int32_t heldAfter = value(placeholder, C::CURRENT_STAMINA);
    placeholder->setProperty(C::CURRENT_STAMINA, heldBefore, EFFECTIVE);
    drain();
    EXPECT_EQ(heldAfter, held);
    const std::vector<Recorded> recorded = events.take();
    // Only the use is announced. A stamina event here would mean the unknown id had been charged.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, E::ABILITY_USE_EVENT);
    EXPECT_EQ(value(caster, C::CURRENT_STAMINA), 20);
}

} // namespace
