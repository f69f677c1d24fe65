/*
 * Checks when each smart handler decides to use its ability and what request it then posts. A test
 * sets up the user, its target and the creatures or items near, calls decide(), and reads the
 * outcome twice: the returned answer and the recorded requests. Since decide() also dispatches the
 * events, an accepted ability has been handled by the time it returns, which changes later
 * decisions through cooldowns and toggles. Requests pile up until takeRequests() empties the list,
 * so a test takes them before it checks the next step.
 */
#include "SmartAbilityTestFixture.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/SwapPropertiesAbility.h"
#include "abilities/TargetAttackAbility.h"
#include "abilities/TargetTerrorAbility.h"
#include "abilities/TemporaryStatAbility.h"
#include "behavior/smart_abilities/AttackTargetSmartHandler.h"
#include "behavior/smart_abilities/DrinkPotionSmartHandler.h"
#include "behavior/smart_abilities/FacingAbilitySmartHandler.h"
#include "behavior/smart_abilities/MultiTargetAttackSmartHandler.h"
#include "behavior/smart_abilities/NextAttackDamageOverTimeSmartHandler.h"
#include "behavior/smart_abilities/OffensiveSpawnItemSmartHandler.h"
#include "behavior/smart_abilities/RaiseCreatureSmartHandler.h"
#include "behavior/smart_abilities/SelfHealSmartHandler.h"
#include "behavior/smart_abilities/SmartAbilityRegistry.h"
#include "behavior/smart_abilities/SwapPropertiesSmartHandler.h"
#include "behavior/smart_abilities/TargetHealSmartHandler.h"
#include "behavior/smart_abilities/TargetTerrorSmartHandler.h"
#include "behavior/smart_abilities/TemporaryStatSmartHandler.h"

#include <gtest/gtest.h>

namespace {

using namespace smart_world;
using C = HexCreature;

// Adds two shortcuts to the shared fixture: a ranged attack with a chosen icon and range, and an
// enemy that the user already targets.
class SmartAbilityHandlersTest : public SmartAbilityTest {
protected:
    // The icon and the range are the two values the handlers' refusals depend on in these tests,
    // so they are the parameters. addAbility takes over the object; the returned pointer does not
    // own it.
    TargetAttackAbility* attack(uint64_t icon, int32_t range) {
        return static_cast<TargetAttackAbility*>(addAbility(std::make_unique<TargetAttackAbility>(
            &world, 1, HexAbility::TARGET_CREATURE, HexAbility::ALL_GROUPS, icon, 0, 0, 0, 0,
            HexCombatHandler::RANGED_ATTACK_TYPE, 0, range)));
    }
    // The id is fixed, so a test can call this once. The creature also joins the creatures near,
    // and is of another type than the user, which makes it no friend.
    HexCreature* foe(const HexCoord& pos) {
        HexCreature* creature = addOf(2950, pos, FOE_TYPE);
        user->setTarget(creature->getId());
        return creature;
    }
};

TEST_F(SmartAbilityHandlersTest, AttackTargetNeedsAnIconAndAValidTarget) {
    AttackTargetSmartHandler handler;
    TargetAttackAbility* withIcon = attack(5, 10);
    EXPECT_FALSE(decide(handler, withIcon)); // no target
    HexCreature* target = foe(HexCoord(6, 9, 1));
    // With a target present, the icon of 0 is what makes the handler refuse.
    EXPECT_FALSE(decide(handler, attack(0, 10)));
    EXPECT_TRUE(decide(handler, withIcon));
    // The request carries both the target's position and its id.
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{target->getPos(), target->getId(), withIcon->getId()}}));
    // The use check applies: out of reach, nothing is posted.
    EXPECT_FALSE(decide(handler, attack(5, 1)));
    // The creature is still the user's target and in range, but marked as not valid, which must be
    // enough to refuse.
    target->setProperty(C::VALID, 0, EFFECTIVE);
    EXPECT_FALSE(decide(handler, withIcon));
    EXPECT_TRUE(takeRequests().empty());
}

TEST_F(SmartAbilityHandlersTest, FacingAbilityWantsTheTargetOnItsLevelWithinEight) {
    FacingAbilitySmartHandler handler;
    // A range of 20 reaches all positions used below, so a refusal comes from the handler's own
    // limit of 8 columns and not from the ability.
    TargetAttackAbility* beam = attack(5, 20);
    HexCreature* target = foe(HexCoord(6, 14, 1));
    EXPECT_TRUE(decide(handler, beam));
    // Unlike a plain attack, the request leaves the position at (0, 0, 0) and names the target by
    // id alone.
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{HexCoord(0, 0, 0), target->getId(), beam->getId()}}));
    // The first position is 9 columns away, one too many. The second is just 3 columns away but
    // one level up.
    for (const HexCoord& pos : {HexCoord(6, 15, 1), HexCoord(6, 9, 2)}) {
        target->setPos(pos);
        EXPECT_FALSE(decide(handler, beam)) << pos.toStr();
    }
    target->setPos(HexCoord(6, 9, 1));
    EXPECT_FALSE(decide(handler, attack(0, 20)));
    EXPECT_TRUE(takeRequests().empty());
}

TEST_F(SmartAbilityHandlersTest, SelfHealBelowHalfAndPotionForTheFirstLowResource) {
    SelfHealSmartHandler heal;
    HexAbility* prayer = makeAbility("minor_heal");
    // 10 of 20 is exactly one half and must not trigger the heal; 9 of 20 is 0.45 and does.
    setRatio(user, C::CURRENT_HEALTH, 10, 20);
    EXPECT_FALSE(decide(heal, prayer));
    setRatio(user, C::CURRENT_HEALTH, 9, 20);
    EXPECT_TRUE(decide(heal, prayer));
    // A heal on oneself is posted at the user's position with target id 0.
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{user->getPos(), 0, prayer->getId()}}));

    DrinkPotionSmartHandler drink;
    HexAbility* draught = makeAbility("healing_draught");
    // Both resources are low, health at 0.3 and stamina at 0.2. Health is looked at first although
    // stamina is the lower one.
    setRatio(user, C::CURRENT_HEALTH, 30, 100);
    setRatio(user, C::CURRENT_STAMINA, 20, 100);
    // On cooldown: the health need decides, the stamina need is not tried.
    draught->setLastUseTick(now());
    EXPECT_FALSE(decide(drink, draught));
    // Setting the last use back to 0 ends the cooldown, so the same need now leads to a drink.
    draught->setLastUseTick(0);
    EXPECT_TRUE(decide(drink, draught));
    // One request, although two resources were low: the first need that is met ends the decision.
    EXPECT_EQ(takeRequests().size(), 1u);
    setRatio(user, C::CURRENT_HEALTH, 100, 100);
    // Health is full again, and stamina at 0.4 does not lead to a drink.
    setRatio(user, C::CURRENT_STAMINA, 40, 100);
    EXPECT_FALSE(decide(drink, draught));
}

TEST_F(SmartAbilityHandlersTest, TargetHealPicksTheNeediestFriend) {
    TargetHealSmartHandler handler;
    HexAbility* mend = makeAbility("mend_other");
    HexCreature* buddy = addOf(2911, HexCoord(6, 8, 1), OWN_TYPE);
    HexCreature* enemy = addOf(2912, HexCoord(7, 6, 1), FOE_TYPE);
    // The enemy has the lowest ratio of all, 0.1, and must still be passed over, because only
    // creatures of the user's type are friends.
    setRatio(enemy, C::CURRENT_HEALTH, 1, 10);
    setRatio(user, C::CURRENT_HEALTH, 5, 10);
    setRatio(buddy, C::CURRENT_HEALTH, 5, 10);
    EXPECT_TRUE(decide(handler, mend)); // a tie keeps the user
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{user->getPos(), USER, mend->getId()}}));
    setRatio(user, C::CURRENT_HEALTH, 10, 10);
    setRatio(buddy, C::CURRENT_HEALTH, 6, 10);
    EXPECT_FALSE(decide(handler, mend)); // 0.6 is not below 0.6
    // At 0.3 the friend is below the limit while the user is at full health, so the request goes
    // to the friend's position and id.
    setRatio(buddy, C::CURRENT_HEALTH, 3, 10);
    EXPECT_TRUE(decide(handler, mend));
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{buddy->getPos(), buddy->getId(), mend->getId()}}));
}

TEST_F(SmartAbilityHandlersTest, TargetTerrorWhenOutnumberedAndAlone) {
    TargetTerrorSmartHandler handler;
    auto* glare = static_cast<TargetTerrorAbility*>(makeAbility("dread_glare"));
    // The ids 2921 to 2923 give the columns q = 7, 8 and 9. Each creature targets the user, which
    // is what makes it count as an attacker.
    for (uint64_t id : {2921, 2922, 2923}) {
        HexCreature* attacker = addOf(id, HexCoord(6 + static_cast<int32_t>(id - 2920), 7, 1), FOE_TYPE);
        attacker->setTarget(USER);
    }
    EXPECT_TRUE(decide(handler, glare));
    const auto posted = takeRequests();
    ASSERT_EQ(posted.size(), 1u);
    // Any of the three attackers may be chosen, so the test accepts the whole id range.
    EXPECT_GE(posted[0].targetId, 2921u);
    EXPECT_LE(posted[0].targetId, 2923u);

    // A hostile 4 columns and one level away is 5 away: two attackers are too few.
    world.getCreature(2923)->setPos(HexCoord(6, 10, 2));
    EXPECT_FALSE(decide(handler, glare));
    // The third attacker is put back within reach, so that the friends added next are the one
    // reason left to refuse.
    world.getCreature(2923)->setPos(HexCoord(9, 7, 1));
    // Two friends near: no terror.
    addOf(2924, HexCoord(5, 6, 1), OWN_TYPE);
    addOf(2925, HexCoord(5, 7, 1), OWN_TYPE);
    EXPECT_FALSE(decide(handler, glare));
    EXPECT_TRUE(takeRequests().empty());
}

// The handler finds the creatures near in one batch; one that is gone from
// the world is still reported invalid, once per decision, as a look-up of its
// own reports it, and counts for nothing.
TEST_F(SmartAbilityHandlersTest, TargetTerrorReportsGoneCreaturesNear) {
    TargetTerrorSmartHandler handler;
    auto* glare = static_cast<TargetTerrorAbility*>(makeAbility("dread_glare"));
    // Declared before the subscription, so it is destroyed after it; the callback writes into this
    // vector through a reference.
    std::vector<uint64_t> invalid;
    auto watch = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_INVALID_EVENT,
        [&invalid](HexEvent* event) { invalid.push_back(event->getValue<uint64_t>(HexEvent::CREATURE_ID)); },
        "SmartAbilityHandlersTest:gone");
    // Id 2922 is left out on purpose of the layout: a gone creature then lies between two present
    // ones, and 2935 lies behind them all.
    for (uint64_t id : {2921, 2923}) {
        addOf(id, HexCoord(6 + static_cast<int32_t>(id - 2920), 7, 1), FOE_TYPE)->setTarget(USER);
    }
    nearbyCreatures.insert(2922); // never in the world
    nearbyCreatures.insert(2935);
    EXPECT_FALSE(decide(handler, glare)); // two attackers are too few
    // Each gone id is reported once and in ascending order, and neither is counted as a third
    // attacker.
    EXPECT_EQ(invalid, (std::vector<uint64_t>{2922, 2935}));
    // Emptied so that the second decision is counted by itself; it must report both ids again.
    invalid.clear();
    // With 2921 and 2923 this makes three attackers, enough for the handler to act.
    addOf(2924, HexCoord(8, 8, 1), FOE_TYPE)->setTarget(USER);
    EXPECT_TRUE(decide(handler, glare));
    EXPECT_EQ(invalid, (std::vector<uint64_t>{2922, 2935}));
    const auto posted = takeRequests();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].targetId == 2921 || posted[0].targetId == 2923 || posted[0].targetId == 2924);
}

TEST_F(SmartAbilityHandlersTest, RaiseTakesTheNearestAcceptableItemOnlyWithATarget) {
    RaiseCreatureSmartHandler handler;
    HexAbility plain(&world, 0, HexAbility::TARGET_ITEM, HexAbility::NO_GROUP, 0, 0);
    HexItem* first = makeOn("sharp_stone", HexCoord(6, 8, 1));
    HexItem* second = makeOn("sharp_stone", HexCoord(8, 6, 1));
    // The set is replaced by a new one so that exactly the two stones are on offer, whatever was
    // near before.
    nearbyItems = SortedIdSet();
    nearbyItems.insert(first->getId());
    nearbyItems.insert(second->getId());
    EXPECT_FALSE(decide(handler, &plain)); // no target
    foe(HexCoord(9, 9, 1));
    EXPECT_TRUE(decide(handler, &plain));
    // Both stones lie 2 columns from the user, so distance does not decide between them and the
    // lower id wins.
    const uint64_t lower = std::min(first->getId(), second->getId());
    // Checked on the recorder before it is emptied, because indexing the result of takeRequests()
    // would be invalid for an empty list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(takeRequests()[0].targetId, lower);
}

// A target is present, so the refusal comes from the kind of item that the ability would scatter.
TEST_F(SmartAbilityHandlersTest, SpawnItemOnlyForHarmfulItems) {
    OffensiveSpawnItemSmartHandler handler;
    foe(HexCoord(6, 9, 1));
    // Sharp stones hurt no one who steps on them.
    EXPECT_FALSE(decide(handler, makeAbility("scatter_stones")));
    EXPECT_TRUE(takeRequests().empty());
}

TEST_F(SmartAbilityHandlersTest, SwapFollowsItsIntent) {
    SwapPropertiesSmartHandler handler;
    HexAbility plain(&world, 0, HexAbility::TARGET_TOGGLE, HexAbility::NO_GROUP, 0, 0);
    HexCreature* target = foe(HexCoord(6, 9, 1));
    EXPECT_FALSE(decide(handler, &plain)); // no swap effects: no intent

    auto* guard = static_cast<SwapPropertiesAbility*>(makeAbility("raised_guard"));
    // The user is given the ability and the resulting events are dispatched before the first
    // decision.
    user->addAbility(guard->getId());
    drain();
    // Health at 0.8 leaves the guard down, 0.4 raises it.
    setRatio(user, C::CURRENT_HEALTH, 8, 10);
    EXPECT_FALSE(decide(handler, guard)); // healthy: the guard stays down
    setRatio(user, C::CURRENT_HEALTH, 4, 10);
    EXPECT_TRUE(decide(handler, guard));
    // The request has already been carried out inside decide(), so the toggle is on. The next call
    // would otherwise not test the case of an ability that is on already.
    ASSERT_TRUE(guard->isActive());
    takeRequests();
    EXPECT_FALSE(decide(handler, guard)); // on, and wanted on
    // The target is lost: the guard is switched off.
    user->setTarget(0);
    (void)target;
    runUntil(now() + 200); // past the user's cooldown of the last switch
    // Switching off is posted as a use request too, so the handler answers true here as it did for
    // switching on.
    EXPECT_TRUE(decide(handler, guard));
    EXPECT_FALSE(guard->isActive());
    EXPECT_EQ(takeRequests().size(), 1u);
}

TEST_F(SmartAbilityHandlersTest, TemporaryStatAimedAtCreaturesActsLikeAnAttack) {
    TemporaryStatSmartHandler handler;
    // Builds an ability that differs in target type, icon and effects, the inputs that decide
    // which rule the handler follows.
    const auto make = [this](HexAbility::TargetType type, uint64_t icon, std::vector<C::StatEffect> effects) {
        return addAbility(std::make_unique<TemporaryStatAbility>(&world, 1, type, HexAbility::ALL_GROUPS, icon, 0, 0,
                                                                 std::move(effects), 100, 0, 0, 0));
    };
    HexCreature* target = foe(HexCoord(6, 9, 1));
    // Aimed at a creature, the ability needs an icon, just as an attack does; an empty effect list
    // does not matter.
    EXPECT_FALSE(decide(handler, make(HexAbility::TARGET_CREATURE, 0, {})));
    HexAbility* aimed = make(HexAbility::TARGET_CREATURE, 5, {});
    EXPECT_TRUE(decide(handler, aimed));
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{target->getPos(), target->getId(), aimed->getId()}}));

    // On oneself, for speed: only while closing in (2 to 11 columns on one level).
    C::StatEffect faster;
    faster.type = C::STAT_INVERSE_PERCENT;
    faster.property = C::MOVE_DELAY;
    faster.value = 20;
    HexAbility* sprint = make(HexAbility::TARGET_SELF, 0, {faster});
    // The target is 3 columns away, so the user is closing in. An icon of 0 is no obstacle for an
    // ability used on oneself.
    EXPECT_TRUE(decide(handler, sprint));
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{user->getPos(), 0, sprint->getId()}}));
    target->setPos(HexCoord(6, 7, 1));
    // The first sprint has just been used, so a refusal of it could come from that use. A new one
    // with the same effects leaves the target's distance, now 1 column, to decide.
    HexAbility* sprint2 = make(HexAbility::TARGET_SELF, 0, {faster});
    EXPECT_FALSE(decide(handler, sprint2));
}

} // namespace

// The fixture class was declared in the unnamed namespace closed above; its name stays usable in
// the rest of this translation unit.
TEST_F(SmartAbilityHandlersTest, NextAttackArmsOnlyWithATargetAndTheMatchingAttackType) {
    SmartAbilityRegistry* registry = SmartAbilityRegistry::getInstance();
    HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    const uint64_t type = library->getAbilityId("envenom_blade"); // arms melee attacks
    ASSERT_NE(type, 0u);
    // The handler is taken from the registry and not constructed here, so the link from the
    // ability's keyword to its class is tested as well.
    SmartAbilityHandler* handler = registry->getHandler(type);
    // Stops the test on a null or foreign handler, since the pointer is dereferenced below.
    ASSERT_NE(dynamic_cast<NextAttackDamageOverTimeSmartHandler*>(handler), nullptr);
    HexAbility* envenom = addAbility(library->makeAbility(&world, type, 0));
    user->setProperty(C::ATTACK_TYPE, HexCombatHandler::MEELE_ATTACK_TYPE, EFFECTIVE);

    EXPECT_FALSE(decide(*handler, envenom)) << "no target";
    HexCreature* target = foe(HexCoord(6, 9, 1));
    user->setProperty(C::ATTACK_TYPE, HexCombatHandler::RANGED_ATTACK_TYPE, EFFECTIVE);
    EXPECT_FALSE(decide(*handler, envenom)) << "a bow in hand";
    // Back to melee, so that the attack type no longer stands in the way and the invalid target is
    // the one thing left that could.
    user->setProperty(C::ATTACK_TYPE, HexCombatHandler::MEELE_ATTACK_TYPE, EFFECTIVE);
    target->setProperty(C::VALID, 0, EFFECTIVE); // the target's state is not looked at
    EXPECT_TRUE(decide(*handler, envenom));
    // Arming is an act on oneself: the request holds the user's position and target id 0, although
    // having a target was required.
    EXPECT_EQ(takeRequests(), (std::vector<Request>{{user->getPos(), 0, envenom->getId()}}));
}

TEST_F(SmartAbilityHandlersTest, MultiTargetWaitsForTwoAttackersInReach) {
    SmartAbilityRegistry* registry = SmartAbilityRegistry::getInstance();
    HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    const uint64_t type = library->getAbilityId("bone_volley");
    ASSERT_NE(type, 0u);
    SmartAbilityHandler* handler = registry->getHandler(type);
    ASSERT_NE(dynamic_cast<MultiTargetAttackSmartHandler*>(handler), nullptr);
    HexAbility* volley = addAbility(library->makeAbility(&world, type, 0));
    // The foe is near and is the user's target, yet it has not attacked, so it does not count for
    // the handler.
    foe(HexCoord(6, 8, 1));
    EXPECT_FALSE(decide(*handler, volley)) << "nobody has attacked the user";
    EXPECT_TRUE(takeRequests().empty());
    // Another kind's ability is never taken for this one.
    EXPECT_FALSE(decide(*handler, attack(5, 10)));
}
