/*
 * Checks an ability that is switched on and off and lays a list of stat effects on its owner while
 * it is on. The first test reads such lists from definition text, where dice values turn into ids
 * of registered rolls or bonuses. The others build the ability directly with two fixed effects,
 * give it to the owner and toggle it through use. They follow the owner's properties, the active
 * flag and the state events through a manual switch, a refusal, the end of a duration and the loss
 * of the ability.
 */
#include "abilities/SwapPropertiesAbility.h"

#include "AbilityWorldFixture.h"
#include "DefinitionText.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using definition_text::Definition;
using flat_world::EventRecorder;
using C = HexCreature;
using E = HexEvent;

constexpr uint64_t OWNER = 2791;
constexpr uint64_t STRANGER = 2792;
constexpr uint64_t ICON = 66;

// Fills in type, property and value only; the other fields, such as the icon, keep the defaults of
// StatEffect.
C::StatEffect effectOf(C::StatEffectType type, C::Property property, int32_t value) {
    C::StatEffect effect;
    effect.type = type;
    effect.property = property;
    effect.value = value;
    return effect;
}

class SwapPropertiesAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        owner = addCaster(OWNER, HexCoord(4, 4, 1));
        addCaster(STRANGER, HexCoord(6, 6, 1));
        runTick(START_TICK + 500);
    }
    SwapPropertiesAbility* make(uint64_t icon, uint32_t duration) {
        auto* ability = static_cast<SwapPropertiesAbility*>(addAbility(std::make_unique<SwapPropertiesAbility>(
            &world, 1, HexAbility::TARGET_TOGGLE, HexAbility::ALL_GROUPS, 0, icon, 0,
            std::vector<C::StatEffect>{effectOf(C::STAT_DELTA, C::ATTACK_RANGE, 2),
                                       effectOf(C::STAT_DELTA, C::BLOCKED_STAMINA, 5)},
            duration)));
        // Adding the ability to the creature and draining makes that creature its owner. Without
        // an owner a use would change nothing, as the stranger's use below shows.
        owner->addAbility(ability->getId());
        drain();
        return ability;
    }
    HexAbility::ExecuteCheckResult use(HexAbility* ability, uint64_t user = OWNER) {
        // Sets the last use back to tick 0, so that the wait after an earlier use cannot refuse
        // this one.
        ability->setLastUseTick(0);
        // The check is made before execute, since execute flips the state and takes stamina.
        // Execute is called even after a refusal, which lets a test see that a refused use leaves
        // the ability off.
        const auto result = ability->canExecute(user, {}, HexFace::Face(6), 0);
        ability->execute(user, {}, HexFace::Face(6), 0);
        drain();
        return result;
    }

    HexCreature* owner = nullptr;
};

TEST_F(SwapPropertiesAbilityTest, DefinitionEffectsInFileOrderWithRollsAndBonuses) {
    const Definition definition("    TYPE: SWAP_PROPERTIES\n    PROPERTY_OVERRIDE: ATTACK_DAMAGE,2d6\n"
                                "    PROPERTY_DELTA: DEFENSE,1d4\n    PROPERTY_INVERSE_PERCENT: MOVE_DELAY,20\n"
                                "    PROPERTY_OVERRIDE: DEFENSE\n    PROPERTY_DELTA: ATTACK_RANGE, 3\n");
    ASSERT_EQ(definition.error, "");
    const std::vector<C::StatEffect>& effects = definition.library.getAbilitySwapPropertyEffects(definition.typeId);
    ASSERT_EQ(effects.size(), 5u);
    EXPECT_EQ(effects[0].type, C::STAT_OVERRIDE);
    // ATTACK_DAMAGE in the text becomes ATTACK_ID, and the value is the id of the registered 2d6
    // roll, not an amount of damage.
    EXPECT_EQ(effects[0].property, C::ATTACK_ID);
    ASSERT_EQ(definition.library.getAbilityDiceRolls().count(static_cast<uint64_t>(effects[0].value)), 1u);
    // A roll used for a swap is not taken as the attack roll of the ability, so that id stays 0.
    EXPECT_EQ(definition.library.getAbilityAttackRollId(definition.typeId), 0u);
    // A delta given in dice becomes a dice bonus. Its value is an id in the shared bonus library
    // and its property is VALID, so the effect no longer names DEFENSE itself.
    EXPECT_EQ(effects[1].type, C::STAT_DICE_BONUS);
    EXPECT_EQ(effects[1].property, C::VALID);
    EXPECT_TRUE(HexDiceBonusLibrary::getInstance()->isDiceBonus(static_cast<uint64_t>(effects[1].value)));
    EXPECT_EQ(effects[2].type, C::STAT_INVERSE_PERCENT);
    EXPECT_EQ(effects[3].property, C::DEFENSE_ID); // DEFENSE alone registers the roll "0"
    EXPECT_EQ(definition.library.getAbilityDiceRolls().at(static_cast<uint64_t>(effects[3].value)).expectedValue(), 0);
    // The blank after the comma in the definition does no harm: the value is read as 3.
    EXPECT_EQ(effects[4].value, 3);

    auto ability = definition.make<SwapPropertiesAbility>(&world);
    EXPECT_EQ(ability->getTargetType(), HexAbility::TARGET_TOGGLE);
    EXPECT_EQ(ability->getEffectMap().size(), 5u); // no status icon, no mark
    // An unknown type id gives an empty list instead of an error.
    EXPECT_TRUE(definition.library.getAbilitySwapPropertyEffects(definition.typeId + 1).empty());

    // DEFENSE is accepted for an override and a delta, but not for a percentage.
    EXPECT_NE(Definition("    TYPE: SWAP_PROPERTIES\n    PROPERTY_INVERSE_PERCENT: DEFENSE,1d4\n")
                  .error.find("Error: property DEFENSE is invalid."),
              std::string::npos);
    // A delta needs its value, unlike the DEFENSE override above, which may stand alone.
    EXPECT_NE(Definition("    TYPE: SWAP_PROPERTIES\n    PROPERTY_DELTA: ATTACK_RANGE\n")
                  .error.find("Error: not enough parameters for property value: ATTACK_RANGE"),
              std::string::npos);
}

TEST_F(SwapPropertiesAbilityTest, SwitchingOnPaysTheBlockedResourceAndOffReturnsNothing) {
    EventRecorder states({E::ABILITY_STATE_EVENT});
    SwapPropertiesAbility* swap = make(ICON, 0);
    // Read before the switch, so that the test depends on the change of 2 and not on the
    // creature's base range.
    const int32_t range = value(owner, C::ATTACK_RANGE);
    EXPECT_EQ(use(swap), HexAbility::CAN_EXECUTE);
    EXPECT_TRUE(swap->isActive());
    EXPECT_EQ(value(owner, C::ATTACK_RANGE), range + 2);
    // The 5 points are counted as blocked and also taken from the current stamina. After switching
    // off it is still 15, so the owner has to regain them in another way.
    EXPECT_EQ(value(owner, C::CURRENT_STAMINA), 15);
    EXPECT_EQ(value(owner, C::BLOCKED_STAMINA), 5);
    // Only the status mark carries the icon, and the description is stored.
    int icons = 0;
    for (const auto& [source, effect] : owner->getEffects()) icons += effect.iconId == ICON;
    EXPECT_EQ(icons, 1);
    EXPECT_NE(world.getStatusEffectDescriptionManager()->getDescription(swap->getId()), "");

    EXPECT_EQ(use(swap), HexAbility::CAN_EXECUTE);
    EXPECT_FALSE(swap->isActive());
    EXPECT_EQ(value(owner, C::ATTACK_RANGE), range);
    EXPECT_EQ(value(owner, C::CURRENT_STAMINA), 15);
    EXPECT_TRUE(owner->getEffects().empty());
    // One state event for each switch, on and off.
    ASSERT_EQ(states.take().size(), 2u);

    // Short of the blocked stamina: refused with the stamina message.
    owner->setProperty(C::CURRENT_STAMINA, 4, EFFECTIVE);
    InfoMessages messages;
    EXPECT_EQ(use(swap), HexAbility::NOT_ENOUGH_STAMINA);
    EXPECT_EQ(messages.take(), (std::vector<Message>{refusal(OWNER, "Not enough stamina")}));
    EXPECT_FALSE(swap->isActive());
}

TEST_F(SwapPropertiesAbilityTest, DurationSwitchesOffAndStrangersChangeNothing) {
    EventRecorder states({E::ABILITY_STATE_EVENT});
    SwapPropertiesAbility* swap = make(0, 50);
    // The check does not ask who owns the ability, so a stranger passes it; execute then leaves
    // the ability off and posts no state event.
    EXPECT_EQ(use(swap, STRANGER), HexAbility::CAN_EXECUTE);
    EXPECT_FALSE(swap->isActive());
    EXPECT_TRUE(states.take().empty());

    use(swap);
    EXPECT_EQ(swap->getEffectMap().size(), 2u); // no icon: no mark
    // The use was handled in the current tick, so a duration of 50 ends exactly 50 ticks from now:
    // still on at end - 1 and off at end.
    const uint32_t end = now() + 50;
    runUntil(end - 1);
    EXPECT_TRUE(swap->isActive());
    runTick(end);
    EXPECT_FALSE(swap->isActive());
    auto recorded = states.take();
    ASSERT_EQ(recorded.size(), 2u);
    // The second event reports state 0, which is off, and is posted by the duration running out
    // without another use.
    EXPECT_EQ(recorded[1].event->getValue<int32_t>(E::ABILITY_STATE), 0);
    EXPECT_EQ(recorded[1].tick, end);

    // Losing the ability takes the effects off; the flag stays.
    use(swap);
    owner->removeAbility(swap->getId());
    drain();
    EXPECT_EQ(swap->getOwner(), 0u);
    EXPECT_TRUE(owner->getEffects().empty());
    EXPECT_TRUE(swap->isActive());
}

} // namespace
