/*
 * Checks a targeted heal from its definition text through to the changed property and the events
 * it raises. The fixture places a healer and a wounded patient two cells apart and keeps the dice
 * roll under one fixed id. The abilities it builds refer to that id, so registering another roll
 * changes what an ability built earlier will heal. A test builds an ability, uses it, then runs
 * ticks until the projectile lands, or looks at once when there is none.
 */
#include "abilities/TargetHealAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using flat_world::EventRecorder;
using C = HexCreature;
using E = HexEvent;

constexpr uint64_t HEALER = 2721;
constexpr uint64_t PATIENT = 2722;
constexpr uint64_t ROLL = 92721;

uint64_t effect(const std::string& name) { return HexVisualEffectLibrary::getInstance()->getVisualEffectId(name); }

class TargetHealAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        healer = addCaster(HEALER, HexCoord(4, 4, 1));
        patient = addCreature(PATIENT, HexCoord(4, 6, 1));
        // Health 4 leaves room for the roll of 3 below the cap of 10, so the first heal shows in
        // full.
        patient->setProperty(C::CURRENT_HEALTH, 4, EFFECTIVE);
        runTick(START_TICK + 500);
        setRoll("3");
    }
    // Registering under the same id replaces the previous roll. A plain number such as "3" makes
    // the healed amount predictable.
    void setRoll(const char* text) { world.getDiceRollManager()->registerRoll(ROLL, HexDiceRoll::parse(text)); }
    TargetHealAbility* make(uint64_t projectile, C::Property property = C::CURRENT_HEALTH, int32_t range = 4) {
        // Ownership moves into addAbility, so the returned pointer is borrowed and must not be
        // deleted.
        return static_cast<TargetHealAbility*>(addAbility(std::make_unique<TargetHealAbility>(
            &world, 1, HexAbility::TARGET_CREATURE, HexAbility::ALL_GROUPS, 0, 0, effect("dust_puff"), projectile,
            property, ROLL, range, effect("heal_text"))));
    }
    void use(HexAbility* ability, uint64_t target = PATIENT) {
        // Puts the last use back to tick 0, so that uses on the same tick are not refused for
        // following too closely.
        ability->setLastUseTick(0);
        // The cell does not match the patient's (4, 6, 1); the target id alone selects who is
        // healed.
        ability->execute(HEALER, HexCoord(0, 0, 0), HexFace::Face(6), target);
        drain();
    }

    HexCreature* healer = nullptr;
    HexCreature* patient = nullptr;
};

TEST_F(TargetHealAbilityTest, DefinitionKeysAndDefaults) {
    const Definition bare("    TYPE: TARGET_HEAL\n");
    ASSERT_EQ(bare.error, "");
    auto ability = bare.make<TargetHealAbility>(&world);
    EXPECT_EQ(ability->getHealedProperty(), C::CURRENT_HEALTH);
    EXPECT_EQ(ability->getHealRollId(), 0u);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_CREATURE);
    EXPECT_EQ(ability->getCooldown(), 200u);
    const Definition full("    TYPE: TARGET_HEAL\n    HEAL_VALUE: 2d4\n    PROPERTY: CURRENT_STAMINA\n"
                          "    MAX_RANGE: 3\n    EFFECT: dust_puff\n    TEXT_EFFECT: heal_text\n");
    ability = full.make<TargetHealAbility>(&world);
    EXPECT_EQ(ability->getHealedProperty(), C::CURRENT_STAMINA);
    // The ability carries the id of the roll that the library made from "2d4", not the dice
    // themselves.
    EXPECT_EQ(ability->getHealRollId(), full.library.getAbilityHealRollId(full.typeId));
    EXPECT_EQ(ability->getRange(), 3);
    EXPECT_EQ(ability->getTextEffectId(), effect("heal_text"));
    EXPECT_NE(Definition("    TYPE: TARGET_HEAL\n    PROPERTY: HAPPINESS\n").error.find("Error: property HAPPINESS"),
              std::string::npos);
}

TEST_F(TargetHealAbilityTest, HealLandsAfterTheFlightAndShowsTheRoll) {
    EventRecorder events({E::VISUAL_EFFECT_PROJECTILE_EVENT, E::TRIGGER_EFFECT_EVENT});
    TargetHealAbility* ability = make(effect("flying_stone"));
    // Two cells at 8 ticks each put the landing 16 ticks after the use.
    const uint32_t landing = now() + 2 * 8;
    use(ability);
    EXPECT_EQ(events.takeTypes(), (std::vector<E::EventType>{E::VISUAL_EFFECT_PROJECTILE_EVENT}));
    runUntil(landing - 1);
    EXPECT_EQ(value(patient, C::CURRENT_HEALTH), 4);
    runTick(landing);
    EXPECT_EQ(value(patient, C::CURRENT_HEALTH), 7);
    const auto recorded = events.take();
    // The projectile event was already taken above, so these two come from the landing, the text
    // last.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].event->getValue<std::string>(E::TEXT), "3");

    // A second use while the first flies: only the second lands.
    use(ability);
    use(ability);
    runUntil(now() + 20);
    EXPECT_EQ(value(patient, C::CURRENT_HEALTH), 10);
}

TEST_F(TargetHealAbilityTest, WithoutProjectileTheRollIsAppliedAsRolledAtOnce) {
    EventRecorder events({E::VISUAL_EFFECT_PROJECTILE_EVENT, E::TRIGGER_EFFECT_EVENT});
    TargetHealAbility* ability = make(0);
    setRoll("-2");
    use(ability);
    // A negative roll is not clamped to zero: 4 - 2 leaves 2.
    EXPECT_EQ(value(patient, C::CURRENT_HEALTH), 2);
    auto recorded = events.take();
    ASSERT_EQ(recorded.size(), 2u); // heal effect, then the text; no projectile
    EXPECT_EQ(recorded[1].event->getValue<std::string>(E::TEXT), "-2");
    // At the cap the value stays and the text still shows the roll.
    setRoll("50");
    use(ability);
    EXPECT_EQ(value(patient, C::CURRENT_HEALTH), 10);
    EXPECT_EQ(events.take()[1].event->getValue<std::string>(E::TEXT), "50");
    // A property that is not a resource is raised without a cap.
    TargetHealAbility* level = make(0, C::LEVEL);
    use(level);
    // The roll is still 50, so the expected 50 also means that the level started at 0.
    EXPECT_EQ(value(patient, C::LEVEL), 50);
}

TEST_F(TargetHealAbilityTest, OutOfReachOrDeadTargetsGetNothing) {
    InfoMessages messages;
    // Range 1 falls short of the patient two cells away, so the use ends in a message to the
    // healer.
    TargetHealAbility* ability = make(effect("flying_stone"), C::CURRENT_HEALTH, 1);
    use(ability);
    EXPECT_EQ(messages.take(), (std::vector<Message>{refusal(HEALER, "You can't reach there")}));
    TargetHealAbility* longer = make(effect("flying_stone"));
    use(longer);
    // The patient dies after the use was accepted but before the landing, so the target has to be
    // checked again on arrival.
    patient->setProperty(C::ALIVE, 0, EFFECTIVE);
    runUntil(now() + 20);
    EXPECT_EQ(value(patient, C::CURRENT_HEALTH), 4);
}

} // namespace
