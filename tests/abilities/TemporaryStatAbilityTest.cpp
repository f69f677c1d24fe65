/*
 * Checks an ability that changes a creature's stats for a number of ticks, first as parsed from
 * definition text and then at work in a ticking world. The abilities built by the fixture all add
 * 3 to the attack range, so one property shows whether an effect has arrived, lasts or has ended.
 * Uses go through a helper that asks for permission before executing, because a running effect
 * makes the ability refuse further uses. Effects reach the user or another creature, at once or
 * after a projectile's flight.
 */
#include "abilities/TemporaryStatAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "combat/HexDiceBonusLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using C = HexCreature;

constexpr uint64_t USER = 2781;
constexpr uint64_t FRIEND = 2782;
constexpr uint64_t ICON = 55;

C::StatEffect effectOf(C::StatEffectType type, C::Property property, int32_t value) {
    C::StatEffect effect;
    effect.type = type;
    effect.property = property;
    effect.value = value;
    return effect;
}

class TemporaryStatAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        user = addCaster(USER, HexCoord(4, 4, 1));
        other = addCreature(FRIEND, HexCoord(4, 6, 1));
        runTick(START_TICK + 500);
    }
    // The tests vary who is targeted, how long the effect lasts, how it travels and how far it
    // reaches. A projectile id of 0 means no flight, and a range of 0 means no distance limit.
    TemporaryStatAbility* make(HexAbility::TargetType type, uint32_t duration, uint64_t projectile, int32_t range) {
        return static_cast<TemporaryStatAbility*>(addAbility(std::make_unique<TemporaryStatAbility>(
            &world, 1, type, HexAbility::ALL_GROUPS, 0, ICON, 0,
            std::vector<C::StatEffect>{effectOf(C::STAT_DELTA, C::ATTACK_RANGE, 3)}, duration, 0, projectile, range)));
    }
    HexAbility::ExecuteCheckResult use(HexAbility* ability, uint64_t target) {
        // Without this a fresh use could be refused because of the previous one, which would hide
        // the result the test is after.
        ability->setLastUseTick(0);
        // Must be asked before execute: once the effect is under way the same question answers
        // ALREADY_ACTIVE.
        const auto result = ability->canExecute(USER, {}, HexFace::Face(6), target);
        ability->execute(USER, {}, HexFace::Face(6), target);
        drain();
        return result;
    }

    HexCreature* user = nullptr;
    HexCreature* other = nullptr;
};

TEST_F(TemporaryStatAbilityTest, EffectGroupsOfTheDefinition) {
    const Definition one("    TYPE: TEMPORARY_STAT\n    EFFECT_TYPE: STAT_PERCENT\n    PROPERTY: MAX_HEALTH\n"
                         "    EFFECT_VALUE: 50\n");
    ASSERT_EQ(one.error, "");
    auto ability = one.make<TemporaryStatAbility>(&world);
    ASSERT_EQ(ability->getEffects().size(), 1u);
    EXPECT_EQ(ability->getEffects()[0].type, C::STAT_PERCENT);
    EXPECT_EQ(ability->getEffects()[0].property, C::MAX_HEALTH);
    EXPECT_EQ(ability->getEffects()[0].value, 50);
    // Without a duration key the effect has length 0, which means applied and taken back within
    // one use.
    EXPECT_EQ(ability->getDuration(), 0u);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_SELF);

    // Lines before the first EFFECT_TYPE make a STAT_DELTA group of their own.
    const Definition groups("    TYPE: TEMPORARY_STAT\n    TARGET_TYPE: TARGET_CREATURE\n    PROPERTY: ATTACK_RANGE\n"
                            "    EFFECT_VALUE: 2\n    EFFECT_TYPE: STAT_OVERRIDE\n    PROPERTY: GRAPHICS_ID\n"
                            "    EFFECT_VALUE: goblin.png\n    EFFECT_TYPE: STAT_DICE_BONUS\n    EFFECT_VALUE: 1d4\n"
                            "    APPLIES_TO: MEELE_DICE\n");
    ASSERT_EQ(groups.error, "");
    ability = groups.make<TemporaryStatAbility>(&world);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_CREATURE);
    // The text describes three groups; the fourth is added by the parser because GRAPHICS_ID is
    // overridden.
    ASSERT_EQ(ability->getEffects().size(), 4u);
    EXPECT_EQ(ability->getEffects()[0].type, C::STAT_DELTA);
    EXPECT_EQ(ability->getEffects()[0].value, 2);
    EXPECT_EQ(ability->getEffects()[1].value,
              static_cast<int32_t>(SpriteManager::getInstance()->getImageId("goblin.png")));
    // For a dice bonus the value is not an amount but the id of an entry in the bonus library,
    // hence the widening cast for the lookup.
    const int32_t bonus = ability->getEffects()[2].value;
    EXPECT_TRUE(HexDiceBonusLibrary::getInstance()->isDiceBonus(static_cast<uint64_t>(bonus)));
    // A new look also clears the extra sprite.
    EXPECT_EQ(ability->getEffects()[3].type, C::STAT_OVERRIDE);
    EXPECT_EQ(ability->getEffects()[3].property, C::EXTRA_GRAPHICS_ID);
    EXPECT_EQ(ability->getEffects()[3].value, 0);

    // Each text is looked up as a part of the reported error. In the third case the order of keys
    // matters: the value comes before PROPERTY: GRAPHICS_ID, so the image name is still read as a
    // number and fails, while the group above with the property first is accepted.
    const std::vector<std::pair<std::string, std::string>> errors = {
        {"    EFFECT_TYPE: STAT_DICE_BONUS\n    EFFECT_VALUE: 1d4\n", "dice bonus needs at least one condition"},
        {"    EFFECT_TYPE: STAT_GROWTH\n", "Error: effect type STAT_GROWTH is invalid."},
        {"    EFFECT_VALUE: goblin.png\n    PROPERTY: GRAPHICS_ID\n", "stoi"},
        {"    EFFECT_TYPE: STAT_DICE_BONUS\n    APPLIES_TO: NO_DICE\n", "APPLIES_TO needs a dice type or DEFENSE"},
    };
    for (const auto& [body, text] : errors) {
        EXPECT_NE(Definition("    TYPE: TEMPORARY_STAT\n" + body).error.find(text), std::string::npos) << body;
    }
}

TEST_F(TemporaryStatAbilityTest, SelfEffectsLastTheirTicksAndRefuseUsesMeanwhile) {
    TemporaryStatAbility* ability = make(HexAbility::TARGET_SELF, 100, 0, 0);
    const int32_t range = value(user, C::ATTACK_RANGE);
    EXPECT_EQ(use(ability, FRIEND), HexAbility::CAN_EXECUTE); // the target id is ignored
    EXPECT_EQ(value(user, C::ATTACK_RANGE), range + 3);
    EXPECT_EQ(value(other, C::ATTACK_RANGE), 1);
    // The creature stores its effects by source id, and the ability keeps the ids it used, one for
    // its single effect here.
    const C::StatEffect applied = user->getEffects().at(ability->getSourceIds()[0]);
    EXPECT_EQ(applied.iconId, ICON);
    EXPECT_EQ(applied.startTick, now());
    EXPECT_EQ(applied.endTick, now() + 100);
    // With the last use cleared, the refusal below can only come from the effect that is still
    // running.
    ability->setLastUseTick(0);
    EXPECT_EQ(ability->canExecute(USER, {}, HexFace::Face(6), 0), HexAbility::ALREADY_ACTIVE);
    const uint32_t end = now() + 100;
    // The end tick is exclusive: an effect started at tick t with duration 100 is already gone
    // once tick t + 100 has run.
    runUntil(end);
    EXPECT_EQ(value(user, C::ATTACK_RANGE), range);
    // Id 0 means that nobody is affected, which frees the ability for its next use.
    EXPECT_EQ(ability->getAffectedCreature(), 0u);

    // No duration: applied and removed in the same call.
    TemporaryStatAbility* instant = make(HexAbility::TARGET_SELF, 0, 0, 0);
    use(instant, 0);
    EXPECT_EQ(instant->getAffectedCreature(), 0u);
    EXPECT_EQ(value(user, C::ATTACK_RANGE), range);
}

TEST_F(TemporaryStatAbilityTest, CreatureTargetsAreCheckedAndReachedAfterTheFlight) {
    const uint64_t stone = HexVisualEffectLibrary::getInstance()->getVisualEffectId("flying_stone");
    // The other creature stands two cells away, so a range of 1 lets the reach check fail once a
    // target is given.
    TemporaryStatAbility* aimed = make(HexAbility::TARGET_CREATURE, 100, stone, 1);
    EXPECT_EQ(aimed->canExecute(USER, {}, HexFace::Face(6), 0), HexAbility::INVALID_TARGET_CREATURE);
    EXPECT_EQ(aimed->canExecute(USER, {}, HexFace::Face(6), FRIEND), HexAbility::CANNOT_REACH);
    // Without a range any target is accepted, however far.
    TemporaryStatAbility* far = make(HexAbility::TARGET_CREATURE, 100, stone, 0);
    // Two cells at 8 ticks each: the effect arrives 16 ticks after the use.
    const uint32_t landing = now() + 2 * 8;
    EXPECT_EQ(use(far, FRIEND), HexAbility::CAN_EXECUTE);
    far->setLastUseTick(0);
    // The ability counts as active from the use on, not from the landing, so it cannot be used
    // again during the flight.
    EXPECT_EQ(far->canExecute(USER, {}, HexFace::Face(6), FRIEND), HexAbility::ALREADY_ACTIVE);
    runUntil(landing - 1);
    EXPECT_EQ(value(other, C::ATTACK_RANGE), 1);
    runTick(landing);
    // The base attack range of 1 plus the delta of 3.
    EXPECT_EQ(value(other, C::ATTACK_RANGE), 4);

    // On oneself with a projectile: still one tile of flight.
    TemporaryStatAbility* self = make(HexAbility::TARGET_SELF, 100, stone, 0);
    const int32_t range = value(user, C::ATTACK_RANGE);
    use(self, 0);
    // Nothing has changed yet, although user and target share a cell; the effect waits for the 8
    // ticks of one tile.
    EXPECT_EQ(value(user, C::ATTACK_RANGE), range);
    runUntil(now() + 8);
    EXPECT_EQ(value(user, C::ATTACK_RANGE), range + 3);
}

} // namespace
