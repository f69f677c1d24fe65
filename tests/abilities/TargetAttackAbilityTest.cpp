/*
 * Follows an attack on a creature from its definition to the hit. A use posts an attack request
 * with the rolled damage, the range and the delays, and the start event that answers it tells when
 * the projectile lands. The ability keeps a track for each attack under way, shows the warning
 * when the flight ends and the attack effect after the hit, and then drops the track. The tests
 * read these stages from recorded events and run ticks up to each boundary, so the order and
 * number of recorded events matter.
 */
#include "abilities/TargetAttackAbility.h"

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
using E = HexEvent;

constexpr uint64_t ATTACKER = 2701;
constexpr uint64_t TARGET = 2702;
constexpr uint64_t OTHER = 2703;
constexpr uint64_t ROLL = 92701;

uint64_t effect(const std::string& name) { return HexVisualEffectLibrary::getInstance()->getVisualEffectId(name); }

class TargetAttackAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        attacker = addCaster(ATTACKER, HexCoord(4, 4, 1));
        target = addCreature(TARGET, HexCoord(4, 7, 1)); // three columns away
        runTick(START_TICK + 500);
        // A roll without dice always gives 3, which makes the damage in the request predictable.
        setRoll("3");
    }
    // Registering again under the same id replaces the roll. The ability holds only the id, so an
    // ability already made uses the new roll at its next attack.
    void setRoll(const char* text) { world.getDiceRollManager()->registerRoll(ROLL, HexDiceRoll::parse(text)); }
    // An effect id of 0 means that this stage is left out, along with the time it would take.
    TargetAttackAbility* make(uint64_t attackEffect, uint64_t preEffect, uint64_t projectile, int32_t range,
                              HexCombatHandler::AttackType type = HexCombatHandler::RANGED_ATTACK_TYPE) {
        auto ability = std::make_unique<TargetAttackAbility>(&world, 1, HexAbility::TARGET_CREATURE,
                                                             HexAbility::ALL_GROUPS, 0, 0, attackEffect, preEffect,
                                                             projectile, type, ROLL, range);
        return static_cast<TargetAttackAbility*>(addAbility(std::move(ability)));
    }
    void use(HexAbility* ability, uint64_t targetId = TARGET) {
        // The position passed is not where the target stands; the ability finds its target through
        // the id.
        ability->execute(ATTACKER, HexCoord(0, 0, 0), HexFace::Face(6), targetId);
        drain();
    }

    HexCreature* attacker = nullptr;
    HexCreature* target = nullptr;
};

TEST_F(TargetAttackAbilityTest, DefinitionKeysAndDefaults) {
    const Definition bare("    TYPE: TARGET_ATTACK\n");
    ASSERT_EQ(bare.error, "");
    auto ability = bare.make<TargetAttackAbility>(&world);
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->getDamageRollId(), 0u);
    EXPECT_EQ(ability->getAttackType(), HexCombatHandler::RANGED_ATTACK_TYPE);
    EXPECT_EQ(ability->getRange(), 0);
    // The sum is 0 when none of the three effects is set, which checks them in one go.
    EXPECT_EQ(ability->getAttackEffectId() + ability->getPreAttackEffectId() + ability->getProjectileEffectId(), 0u);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_CREATURE);
    EXPECT_EQ(ability->getDelayGroup(), HexAbility::ALL_GROUPS);
    // Applies when the definition gives no COOLDOWN; the full definition below sets 50 instead.
    EXPECT_EQ(ability->getCooldown(), 200u);

    const Definition full("    TYPE: TARGET_ATTACK\n    ATTACK_DAMAGE: 1d4\n    ATTACK_DAMAGE: 2d6\n"
                          "    ATTACK_TYPE: MEELE_ATTACK_TYPE\n    MAX_RANGE: 4\n    ATTACK_EFFECT: dust_puff\n"
                          "    PRE_ATTACK_EFFECT: warning_glow\n    PROJECTILE_EFFECT: flying_stone\n"
                          "    COOLDOWN: 50\n");
    ASSERT_EQ(full.error, "");
    ability = full.make<TargetAttackAbility>(&world);
    EXPECT_EQ(ability->getAttackType(), HexCombatHandler::MEELE_ATTACK_TYPE);
    EXPECT_EQ(ability->getRange(), 4);
    EXPECT_EQ(ability->getAttackEffectId(), effect("dust_puff"));
    EXPECT_EQ(ability->getPreAttackEffectId(), effect("warning_glow"));
    EXPECT_EQ(ability->getProjectileEffectId(), effect("flying_stone"));
    EXPECT_EQ(ability->getCooldown(), 50u);
    // Two damage lines register two rolls; the ability keeps the second.
    EXPECT_EQ(full.library.getAbilityDiceRolls().size(), 2u);
    EXPECT_EQ(full.library.getAbilityAttackRollId(full.typeId), ability->getDamageRollId());
    // Compares the rolls through their text form, against a freshly parsed 2d6.
    EXPECT_EQ(full.library.getAbilityDiceRolls().at(ability->getDamageRollId()).serialize(), HexDiceRoll::parse("2d6").serialize());

    // The target type is fixed to a creature for this ability, so the definition may not name one.
    EXPECT_NE(Definition("    TYPE: TARGET_ATTACK\n    TARGET_TYPE: TARGET_SELF\n").error.find("unknown property"),
              std::string::npos);
}

TEST_F(TargetAttackAbilityTest, AttackFliesThenWarnsThenHitsWhereTheTargetStandsThen) {
    EventRecorder events({E::CUSTOM_ATTACK_REQUEST_EVENT, E::ATTACK_START_EVENT, E::TRIGGER_EFFECT_EVENT,
                          E::DAMAGE_EVENT, E::DEFENSE_EVENT});
    TargetAttackAbility* ability = make(effect("dust_puff"), effect("warning_glow"), effect("flying_stone"), 5);
    const uint32_t t0 = now();
    use(ability);
    auto recorded = events.take();
    ASSERT_EQ(recorded.size(), 2u);
    const HexEvent& request = *recorded[0].event;
    EXPECT_EQ(recorded[0].type, E::CUSTOM_ATTACK_REQUEST_EVENT);
    EXPECT_EQ(request.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(request.getValue<uint64_t>(E::TARGET_ID), TARGET);
    EXPECT_EQ(request.getValue<uint64_t>(E::ATTACK_START_ID), ATTACKER);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_DAMAGE), 3);
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_RANGE), 5);
    // The flight takes 8 ticks for each column, and the 30 ticks of the hit delay are counted from
    // its end.
    EXPECT_EQ(request.getValue<int32_t>(E::ATTACK_PROJECTILE_DELAY), 8);
    EXPECT_EQ(request.getValue<uint32_t>(E::HIT_DELAY), 30u);
    EXPECT_EQ(request.getValue<uint64_t>(E::EFFECT_ID), effect("flying_stone"));
    EXPECT_NE(request.getValue<uint64_t>(E::TRACK_ID), 0u);
    const uint32_t end = recorded[1].event->getValue<uint32_t>(E::END_TICK);
    // The target was 3 columns away at the use, so the flight ends 24 ticks after it.
    EXPECT_EQ(end, t0 + 8 * 3);
    EXPECT_EQ(ability->getTrackCount(), 1u);

    // The target steps aside in flight: the effects follow it.
    target->setPos(HexCoord(5, 7, 1));
    // Stepping aside does not change the end tick, which was settled when the attack started.
    // Nothing may be recorded while the projectile is in the air.
    runUntil(end - 1);
    EXPECT_TRUE(events.take().empty());
    runTick(end);
    recorded = events.take();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].event->getValue<uint64_t>(E::EFFECT_ID), effect("warning_glow"));
    // The warning appears on the cell the target has moved to, not on the one it was aimed at.
    EXPECT_EQ(recorded[0].event->getValue<HexCoord>(E::POS), HexCoord(5, 7, 1));
    runUntil(end + 30);
    recorded = events.take();
    // At end + 30, which is 54 ticks after the use, the damage is dealt first and the attack
    // effect shown after it. Only then is the track gone.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].type, E::DAMAGE_EVENT);
    EXPECT_EQ(recorded[1].type, E::TRIGGER_EFFECT_EVENT);
    EXPECT_EQ(recorded[1].event->getValue<uint64_t>(E::EFFECT_ID), effect("dust_puff"));
    EXPECT_EQ(recorded[1].tick, end + 30);
    EXPECT_EQ(ability->getTrackCount(), 0u);
}

TEST_F(TargetAttackAbilityTest, WithoutEffectsTheHitComesInTheUseAndAllTracksAreReleased) {
    EventRecorder events({E::TRIGGER_EFFECT_EVENT, E::DAMAGE_EVENT, E::DEFENSE_EVENT});
    // Without a projectile there is no flight and without a warning no hit delay, so the damage
    // falls within the drain of the use and no tick has to be run.
    TargetAttackAbility* ability = make(0, 0, 0, 5);
    addCreature(OTHER, HexCoord(6, 4, 1));
    use(ability);
    // The second use comes in the same tick, so the last use is set back to keep the cooldown from
    // refusing it.
    ability->setLastUseTick(0);
    use(ability, OTHER);
    // Two uses, two tracks, both resolved at once; no effect shown.
    EXPECT_EQ(events.takeTypes(), (std::vector<E::EventType>{E::DAMAGE_EVENT, E::DAMAGE_EVENT}));
    EXPECT_EQ(ability->getTrackCount(), 0u);

    // A negative roll attacks with 0, which the defence always turns away.
    setRoll("-5");
    ability->setLastUseTick(0);
    use(ability);
    EXPECT_EQ(events.takeTypes(), (std::vector<E::EventType>{E::DEFENSE_EVENT}));
}

TEST_F(TargetAttackAbilityTest, OutOfReachIsRefusedAndNothingIsPaidOrPosted) {
    InfoMessages messages;
    EventRecorder events({E::CUSTOM_ATTACK_REQUEST_EVENT, E::STAMINA_USE_EVENT});
    // The target is 3 columns away, one more than this range.
    TargetAttackAbility* ability = make(0, 0, 0, 2);
    // With a cost set, a payment would show up as a stamina event, so the empty recorder proves
    // that the refusal comes before anything is paid.
    ability->setStaminaCost(1);
    use(ability);
    EXPECT_EQ(messages.take(), (std::vector<Message>{refusal(ATTACKER, "You can't reach there")}));
    EXPECT_TRUE(events.take().empty());
    // Range 0 reaches only a target on the attacker's own cell.
    TargetAttackAbility* touch = make(0, 0, 0, 0, HexCombatHandler::MEELE_ATTACK_TYPE);
    EXPECT_EQ(touch->canExecute(ATTACKER, {}, HexFace::Face(6), TARGET), HexAbility::CANNOT_REACH);
    // Puts both creatures on one cell, a distance of 0, which is the one distance that range 0
    // allows.
    target->setPos(attacker->getPos());
    EXPECT_EQ(touch->canExecute(ATTACKER, {}, HexFace::Face(6), TARGET), HexAbility::CAN_EXECUTE);
}

} // namespace
