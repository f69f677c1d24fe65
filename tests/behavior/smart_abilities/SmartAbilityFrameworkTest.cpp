/*
 * Checks the parts that the smart handlers share: the registry that maps an ability type or
 * keyword to its handler, the small helpers for ratios, distances and throws, and the sorting of
 * stat effects into intents. The registry and the libraries are process-wide, so definitions added
 * here stay for later tests. Helpers that post a request only queue it; drain() has to run before
 * takeRequests() shows what was posted. The acting creature stands at (6, 6, 1), from which the
 * distances in the cases are counted.
 */
#include "SmartAbilityTestFixture.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/smart_abilities/AttackTargetSmartHandler.h"
#include "behavior/smart_abilities/FacingAbilitySmartHandler.h"
#include "behavior/smart_abilities/SelfHealSmartHandler.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "behavior/smart_abilities/SmartAbilityRegistry.h"
#include "behavior/smart_abilities/StatEffectIntent.h"
#include "behavior/smart_abilities/TargetHealSmartHandler.h"
#include "combat/HexDiceBonusLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

namespace {

using namespace smart_world;
using C = HexCreature;
namespace H = SmartAbilityHelpers;

// Sets the three fields used in the cases below; the others keep the defaults of the struct.
C::StatEffect effectOf(C::StatEffectType type, C::Property property, int32_t value) {
    C::StatEffect effect;
    effect.type = type;
    effect.property = property;
    effect.value = value;
    return effect;
}

using SmartAbilityFrameworkTest = SmartAbilityTest;

// A handler can be asked for by ability type id or by keyword. The casts yield null both for a
// missing handler and for one of another class, so a single check covers both failures.
TEST_F(SmartAbilityFrameworkTest, RegistryFindsHandlersByKindKeyword) {
    SmartAbilityRegistry* registry = SmartAbilityRegistry::getInstance();
    const HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    EXPECT_NE(dynamic_cast<AttackTargetSmartHandler*>(registry->getHandler(library->getAbilityId("stone_throw"))),
              nullptr);
    EXPECT_NE(dynamic_cast<SelfHealSmartHandler*>(registry->getHandler(library->getAbilityId("minor_heal"))), nullptr);
    EXPECT_NE(dynamic_cast<TargetHealSmartHandler*>(registry->getHandler(library->getAbilityId("mend_other"))),
              nullptr);
    // Kinds without a handler, and unknown types, get none.
    EXPECT_EQ(registry->getHandler(library->getAbilityId("bone_rattle")), nullptr);
    EXPECT_EQ(registry->getHandler(library->getAbilityId("war_cry")), nullptr);
    EXPECT_EQ(registry->getHandler(uint64_t{999999}), nullptr);
    EXPECT_EQ(registry->getHandler(std::string("JUMP")), nullptr);
    // Keywords are matched by exact case: TARGET_ATTACK in capitals has a handler, the lower-case
    // form has none.
    EXPECT_EQ(registry->getHandler(std::string("target_attack")), nullptr);
    // One object per keyword, also where a class serves several.
    SmartAbilityHandler* beam = registry->getHandler(std::string("GENERIC_BEAM"));
    SmartAbilityHandler* dotBeam = registry->getHandler(std::string("DAMAGE_OVER_TIME_BEAM"));
    SmartAbilityHandler* raise = registry->getHandler(std::string("GENERIC_RAISE"));
    EXPECT_NE(dynamic_cast<FacingAbilitySmartHandler*>(beam), nullptr);
    EXPECT_NE(dynamic_cast<FacingAbilitySmartHandler*>(raise), nullptr);
    // FacingAbilitySmartHandler serves several keywords, so the class alone does not tell the
    // handlers apart; the pointers are compared pair by pair.
    EXPECT_NE(beam, dotBeam);
    EXPECT_NE(beam, raise);
    EXPECT_NE(dotBeam, raise);
}

// The registry keeps its answers by type id; a definition loaded later under
// an id already asked about must be answered by its own kind.
TEST_F(SmartAbilityFrameworkTest, RegistryAnswersFollowNewDefinitions) {
    SmartAbilityRegistry* registry = SmartAbilityRegistry::getInstance();
    HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    // This is the id the next definition will take. Asking for it before anything is defined makes
    // the registry answer null, and a kept null would hide the definitions that follow.
    const uint64_t id = library->getDefiningTypeId();
    EXPECT_EQ(registry->getHandler(id), nullptr);
    // A failed definition leaves its keyword behind under the id it was given...
    EXPECT_ANY_THROW(library->loadAbilityEntry("registry_probe_failed",
                                               {{"TYPE", "TARGET_HEAL"}, {"NO_SUCH_KEY", "1"}}));
    // The failed load did not use up the id, so the same number now stands for TARGET_HEAL and,
    // after the next load, for TARGET_ATTACK.
    ASSERT_EQ(library->getDefiningTypeId(), id);
    EXPECT_NE(dynamic_cast<TargetHealSmartHandler*>(registry->getHandler(id)), nullptr);
    // ...and the next definition takes the id over with its own.
    library->loadAbilityEntry("registry_probe", {{"TYPE", "TARGET_ATTACK"}});
    // If the id had moved on, the check below would ask about another type and prove nothing.
    ASSERT_EQ(library->getAbilityId("registry_probe"), id);
    EXPECT_NE(dynamic_cast<AttackTargetSmartHandler*>(registry->getHandler(id)), nullptr);
    EXPECT_NE(dynamic_cast<AttackTargetSmartHandler*>(registry->getHandler(library->getAbilityId("stone_throw"))),
              nullptr);
}

TEST_F(SmartAbilityFrameworkTest, TickingPropertyRatio) {
    // MAX_HEALTH is a limit and not a property that ticks towards one, so there is no ratio. The
    // result is optional, and "no value" is distinct from a ratio of 0.
    EXPECT_FALSE(H::getTickingPropertyRatio(user, C::MAX_HEALTH));
    setRatio(user, C::CURRENT_HEALTH, 30, 60);
    EXPECT_EQ(H::getTickingPropertyRatio(user, C::CURRENT_HEALTH), 0.5);
    // A maximum of 0 must give no value instead of a division by zero.
    user->setProperty(C::MAX_HEALTH, 0, EFFECTIVE);
    EXPECT_FALSE(H::getTickingPropertyRatio(user, C::CURRENT_HEALTH));
}

// Both limits are inclusive. From r = 6 the targets at r = 7, 8, 17 and 18 are 1, 2, 11 and 12
// columns away, so only the middle two count. The last target is 5 columns away, well inside the
// range, but one level up.
TEST_F(SmartAbilityFrameworkTest, ClosingInOnTargetBetweenTwoAndElevenColumnsOnOneLevel) {
    EXPECT_FALSE(H::isClosingInOnTarget(&world, user)); // no target
    HexCreature* target = addOf(2902, HexCoord(6, 7, 1), FOE_TYPE);
    user->setTarget(target->getId());
    const std::vector<std::pair<HexCoord, bool>> cases = {
        {{6, 7, 1}, false}, {{6, 8, 1}, true}, {{6, 17, 1}, true}, {{6, 18, 1}, false}, {{6, 11, 2}, false}};
    for (const auto& [pos, expected] : cases) {
        target->setPos(pos);
        EXPECT_EQ(H::isClosingInOnTarget(&world, user), expected) << pos.toStr();
    }
}

TEST_F(SmartAbilityFrameworkTest, ThrowNearTargetGivesUpAfterFiveDraws) {
    HexAbility plain(&world, 0, HexAbility::TARGET_GROUND, HexAbility::NO_GROUP, 0, 0);
    // Hovering far above the ground: no walkable cell within the height window.
    HexCreature* target = addOf(2903, HexCoord(8, 8, 10), FOE_TYPE);
    user->setTarget(target->getId());
    // The draws are counted through the generator's state: after the failed throw the next number
    // must equal the sixth one from the same seed. One draw more or less would leave the generator
    // at another place in its sequence.
    HexRandom::seed(1234);
    EXPECT_FALSE(H::throwNearTarget(&world, USER, &plain, 3, [](const HexCoord&) { return true; }));
    const auto after = HexRandom::getGenerator()();
    HexRandom::seed(1234);
    for (int i = 0; i < 5; ++i) HexRandom::getGenerator()();
    EXPECT_EQ(HexRandom::getGenerator()(), after);
    // Queued events are dispatched first, so an empty list shows that nothing was posted and not
    // merely that nothing was delivered yet.
    drain();
    EXPECT_TRUE(takeRequests().empty());

    // On the ground it throws at an accepted cell within the radius.
    target->setPos(HexCoord(8, 8, 1));
    // The predicate halves the area around the target, so cells on its lower q side must be passed
    // over. The generator runs on from the fixed seed, which keeps the outcome the same from run
    // to run.
    EXPECT_TRUE(H::throwNearTarget(&world, USER, &plain, 3, [](const HexCoord& c) { return c.q >= 8; }));
    drain();
    const auto posted = takeRequests();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_GE(posted[0].pos.q, 8);
    EXPECT_LE(posted[0].pos.getDistance2d(HexCoord(8, 8, 1)), 3);
    EXPECT_EQ(posted[0].pos.z, 1);
    // The throw is aimed at a cell, so the request names no creature.
    EXPECT_EQ(posted[0].targetId, 0u);
}

TEST_F(SmartAbilityFrameworkTest, ClassifyStatEffects) {
    // A dice bonus effect carries the id of a library entry in its value, not an amount. The same
    // dice are registered once for defence and once for attack, so that the id alone decides the
    // intent.
    const uint64_t defence = HexDiceBonusLibrary::getInstance()->addDefenseDiceBonus(HexDiceRoll::parse("1d4"));
    const uint64_t attack = HexDiceBonusLibrary::getInstance()->addAttackDiceBonus(HexDiceRoll::parse("1d4"));
    using I = StatEffectIntent;
    // Order in the list does not matter, rank does: an attack type wins over a defence listed
    // before it, and a defence wins over a shorter move delay listed before it. Only the attack
    // type intent carries a number, here the type 2. For movement, an inverse percentage must be
    // above 0 to count; a delta of 2 lengthens the delay, and a plain percentage of -50 is not
    // taken as mobility.
    const std::vector<std::pair<std::vector<C::StatEffect>, I::Classification>> cases = {
        {{}, {I::NO_INTENT, 0}},
        {{effectOf(C::STAT_OVERRIDE, C::DEFENSE_ID, 5), effectOf(C::STAT_OVERRIDE, C::ATTACK_TYPE, 2)},
         {I::ATTACK_TYPE_INTENT, 2}},
        {{effectOf(C::STAT_DELTA, C::MOVE_DELAY, -3), effectOf(C::STAT_OVERRIDE, C::DEFENSE_ID, 5)},
         {I::DEFENSIVE_INTENT, 0}},
        {{effectOf(C::STAT_DICE_BONUS, C::VALID, static_cast<int32_t>(defence))}, {I::DEFENSIVE_INTENT, 0}},
        {{effectOf(C::STAT_DICE_BONUS, C::VALID, static_cast<int32_t>(attack))}, {I::NO_INTENT, 0}},
        {{effectOf(C::STAT_INVERSE_PERCENT, C::MOVE_DELAY, 1)}, {I::MOBILITY_INTENT, 0}},
        {{effectOf(C::STAT_INVERSE_PERCENT, C::MOVE_DELAY, 0)}, {I::NO_INTENT, 0}},
        {{effectOf(C::STAT_DELTA, C::MOVE_DELAY, 2)}, {I::NO_INTENT, 0}},
        {{effectOf(C::STAT_PERCENT, C::MOVE_DELAY, -50)}, {I::NO_INTENT, 0}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index goes into the message because the effect lists themselves would be hard to
        // tell apart in a failure.
        EXPECT_EQ(I::classify(cases[i].first), cases[i].second) << "case " << i;
    }
}

} // namespace
