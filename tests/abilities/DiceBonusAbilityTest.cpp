/*
 * Tests a passive ability that adds a dice bonus to the rolls of the creature holding it. Adding
 * or removing the ability queues events, and after a drain the creature has gained or lost a stat
 * effect that names the bonus. Rolls are then made through the roll manager with a context, and
 * the bonus counts where the definition accepts that context.
 */
#include "abilities/DiceBonusAbility.h"

#include "AbilityWorldFixture.h"
#include "SkillDefinitions.h"
#include "combat/DiceRollContext.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using C = HexCreature;
using D = HexCombatHandler;

constexpr uint64_t HOLDER = 2651;
constexpr uint64_t BASE_ROLL = 7651;

class DiceBonusAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        holder = addCaster(HOLDER, HexCoord(8, 8, 1));
        // A fixed roll of 5 has no chance in it, so a bonus of 1000 shows up as exactly 1005 and
        // its absence as 5.
        world.getDiceRollManager()->registerRoll(BASE_ROLL, HexDiceRoll::parse("5"));
    }
    DiceBonusAbility* make(const skill_definitions::OneDefinition& loaded) {
        EXPECT_EQ(loaded.error, "");
        const uint64_t typeId = loaded.library.getAbilityId("it");
        // The cast is unchecked, so the definition must be of the type DICE_BONUS.
        return static_cast<DiceBonusAbility*>(addAbility(loaded.library.makeAbility(&world, typeId, 0)));
    }
    int rolled(const DiceRollContext& context) {
        return world.getDiceRollManager()->getRollWithBonuses(holder, BASE_ROLL, context).roll();
    }

    HexCreature* holder = nullptr;
};

TEST_F(DiceBonusAbilityTest, TheHolderRollsTheBonusWhereAConditionAccepts) {
    skill_definitions::OneDefinition loaded(
        "TYPE: DICE_BONUS\nDICE_BONUS: 1000\nAPPLIES_TO: MEELE_DICE\nAPPLIES_TO: DEFENSE\n");
    DiceBonusAbility* bonus = make(loaded);
    const uint64_t id = bonus->getId();
    EXPECT_EQ(bonus->canExecute(HOLDER, HexCoord(), HexFace::FACE_TOP, 0), HexAbility::ABILITY_PASSIVE);

    holder->addAbility(id);
    drain();
    ASSERT_EQ(holder->getEffects().count(id), 1u);
    const C::StatEffect& effect = holder->getEffects().at(id);
    EXPECT_EQ(effect.type, C::STAT_DICE_BONUS);
    EXPECT_EQ(effect.property, C::VALID);
    EXPECT_EQ(static_cast<uint64_t>(effect.value), bonus->getDiceBonusId());
    EXPECT_EQ(bonus->getOwnerId(), HOLDER);

    // Melee and defence are the two conditions of the definition, and matching either one is
    // enough. Ranged and spell rolls match neither and stay at 5.
    EXPECT_EQ(rolled(DiceRollContext::weaponAttack(D::MEELE_DICE)), 1005);
    EXPECT_EQ(rolled(DiceRollContext::defenseRoll()), 1005);
    EXPECT_EQ(rolled(DiceRollContext::weaponAttack(D::RANGED_DICE)), 5);
    EXPECT_EQ(rolled(DiceRollContext::weaponAttack(D::SPELL_DICE)), 5);

    // Another update while it still holds the ability adds nothing twice.
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(HOLDER, id));
    drain();
    EXPECT_EQ(rolled(DiceRollContext::weaponAttack(D::MEELE_DICE)), 1005);

    holder->removeAbility(id);
    drain();
    EXPECT_EQ(holder->getEffects().count(id), 0u);
    EXPECT_EQ(rolled(DiceRollContext::defenseRoll()), 5);
    EXPECT_EQ(bonus->getOwnerId(), 0u);
}

TEST_F(DiceBonusAbilityTest, EveryInstanceNamesOneBonusAndADestroyedOneTakesItsEffect) {
    skill_definitions::OneDefinition loaded("TYPE: DICE_BONUS\nDICE_BONUS: 1d4\nMANA_COLOR: RED\n"
                                            "ABILITY_LIST:  healing_spells \n");
    DiceBonusAbility* first = make(loaded);
    DiceBonusAbility* second = make(loaded);
    // The bonus belongs to the definition, so instances share it. The effect on the holder is
    // keyed by the instance's id instead.
    EXPECT_EQ(first->getDiceBonusId(), second->getDiceBonusId());
    EXPECT_NE(first->getId(), second->getId());

    holder->addAbility(first->getId());
    drain();
    ASSERT_EQ(holder->getEffects().count(first->getId()), 1u);
    const uint64_t id = first->getId();
    // Puts a plain ability under the same id, which ends the first one without removeAbility being
    // called on the holder.
    world.addAbility(std::make_unique<HexAbility>(&world, 0, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0, id));
    drain();
    EXPECT_EQ(holder->getEffects().count(id), 0u);
}

} // namespace
