/*
 * Checks an ability that lets an attack jump on from its target to another creature of the same
 * look. The ability learns looks from the targets its owner sets, follows the owner's attacks, and
 * at the end of a flight requests a new attack that starts at the creature just reached. The tests
 * send a target event first and attack requests after it, then record the requests that appear
 * while time moves on. They also cover how many bounces are allowed, how far one reaches, how long
 * a look is remembered and what losing the ability clears.
 */
#include "abilities/BounceAttackAbility.h"

#include "../ErrorText.h"
#include "TrackedAttackFixture.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tracked_attack;

constexpr int32_t GOBLIN_LOOK = 501; // the sprite of the creatures the owner fights
constexpr int32_t OTHER_LOOK = 502;

class BounceAttackAbilityTest : public TrackedAttackTest {
protected:
    void SetUp() override {
        TrackedAttackTest::SetUp();
        // Has to be set before makeOwned() names the victim as target, because candidates are
        // later compared with the look of that target.
        setBoth(victim, C::GRAPHICS_ID, GOBLIN_LOOK);
    }
    // The order matters. The attacker gets the ability first and the queue is drained so that the
    // ability has its owner; only then does the target event come, from which it learns the look.
    // The other way round it would miss the event. The attacker is given just the id, so the
    // caller must keep the returned pointer alive.
    std::unique_ptr<BounceAttackAbility> makeOwned(int32_t maxBounces) {
        auto ability = std::make_unique<BounceAttackAbility>(&world, 1, HexAbility::TARGET_NONE,
                                                             HexAbility::NO_GROUP, 0, 0, maxBounces,
                                                             H::RANGED_ATTACK_TYPE);
        attacker->addAbility(ability->getId());
        drain();
        EventHandler::addEvent(E::makeTargetSetEvent(ATTACKER, VICTIM));
        drain();
        return ability;
    }
    HexCreature* addLookalike(uint64_t id, const HexCoord& pos, int32_t look = GOBLIN_LOOK) {
        HexCreature* creature = addCaster(id, pos);
        setBoth(creature, C::GRAPHICS_ID, look);
        defendWith(creature, "0");
        return creature;
    }
    // A ranged attack of 3 from the attacker, flying 2 ticks a tile.
    static void shoot(uint64_t targetId, int32_t range, H::AttackType type = H::RANGED_ATTACK_TYPE) {
        // 4242 is the track id, which a bounce is expected to carry on, and the 2 is the flight
        // time for one tile.
        EventHandler::addEvent(E::makeCustomAttackRequestEvent(ATTACKER, targetId, ATTACKER, 3, range, 2, type,
                                                               H::RANGED_DICE, H::WEAPON_ATTACK_SOURCE, 0, 0, 4242,
                                                               0));
        drain();
    }
    // The bounce requests of the next ticks.
    std::vector<Recorded> bouncesUntil(uint32_t tick) {
        // The recorder opens after shoot() has drained its own request, so the original attack is
        // not counted. It lives for one call, so calls in a row cover separate spans of time.
        EventRecorder requests({E::CUSTOM_ATTACK_REQUEST_EVENT});
        runUntil(tick);
        return requests.take();
    }
};

// The victim is one tile from the attacker, so the shot arrives at start + 2 and the bounce is
// requested on that very tick, not at the shot and not a tick earlier.
TEST_F(BounceAttackAbilityTest, AnAttackBouncesFromItsTargetToALookalikeOnTheSameTrack) {
    auto ability = makeOwned(1);
    ASSERT_EQ(ability->getOwnerId(), ATTACKER);
    HexCreature* next = addLookalike(2530, HexCoord(10, 8, 1));
    const uint32_t start = now();
    shoot(VICTIM, 3);
    EXPECT_EQ(ability->getPendingEndTickCount(), 1u);
    std::vector<Recorded> bounces = bouncesUntil(start + 1);
    EXPECT_TRUE(bounces.empty()) << "not before the flight ends";
    bounces = bouncesUntil(start + 2);
    ASSERT_EQ(bounces.size(), 1u);
    const HexEvent& bounce = *bounces[0].event;
    EXPECT_EQ(bounce.getValue<uint64_t>(E::CREATURE_ID), ATTACKER);
    EXPECT_EQ(bounce.getValue<uint64_t>(E::TARGET_ID), next->getId());
    // The attacker stays the creature behind the attack, but the flight starts at the victim.
    // Damage, range, projectile delay and source are passed on unchanged, and the count of 1 uses
    // up the single bounce allowed.
    EXPECT_EQ(bounce.getValue<uint64_t>(E::ATTACK_START_ID), VICTIM);
    EXPECT_EQ(bounce.getValue<int32_t>(E::ATTACK_DAMAGE), 3);
    EXPECT_EQ(bounce.getValue<int32_t>(E::ATTACK_RANGE), 3);
    EXPECT_EQ(bounce.getValue<int32_t>(E::ATTACK_PROJECTILE_DELAY), 2);
    EXPECT_EQ(bounce.getValue<H::AttackSource>(E::ATTACK_SOURCE), H::WEAPON_ATTACK_SOURCE);
    EXPECT_EQ(bounce.getValue<int32_t>(E::ATTACK_BOUNCE_COUNT), 1);
    EXPECT_EQ(bounce.getValue<uint64_t>(E::TRACK_ID), 4242u);
    EXPECT_EQ(bounce.getValue<uint32_t>(E::HIT_DELAY), 0u);

    // The bounce flies from the victim one tile: it ends 2 ticks later, and with
    // one bounce allowed the chain stops there although the victim is a lookalike too.
    bounces = bouncesUntil(start + 10);
    EXPECT_TRUE(bounces.empty());
    EXPECT_EQ(ability->getPendingEndTickCount(), 1u) << "ended one-shots are dropped by a later end";
}

// A bounce searches one ring fewer than the attack's range: range 3 covers rings 1 and 2 around
// the target, range 2 only ring 1, and range 1 none. The target's own column belongs to no ring.
// (11, 8, 1) is two tiles from the victim at (9, 8, 1), so it takes range 3.
TEST_F(BounceAttackAbilityTest, OnlyLookalikesInTheInnerRingsAreChosen) {
    struct Case {
        const char* name;
        int32_t maxBounces;
        int32_t range;
        HexCoord candidatePos;
        int32_t look;
        bool found;   // a bounce target exists
        bool bounced; // and the attack bounces to it
    };
    const Case cases[] = {
        {"next to the target", 1, 3, {10, 8, 1}, GOBLIN_LOOK, true, true},
        {"no bounces allowed", 0, 3, {10, 8, 1}, GOBLIN_LOOK, true, false},
        {"range 2 sees only the first ring", 1, 2, {11, 8, 1}, GOBLIN_LOOK, false, false},
        {"range 3 sees the second ring", 1, 3, {11, 8, 1}, GOBLIN_LOOK, true, true},
        {"range 1 never bounces", 1, 1, {10, 8, 1}, GOBLIN_LOOK, false, false},
        {"the target's own column", 1, 3, {9, 8, 2}, GOBLIN_LOOK, false, false},
        {"another look", 1, 3, {10, 8, 1}, OTHER_LOOK, false, false},
    };
    for (const Case& c : cases) {
        auto ability = makeOwned(c.maxBounces);
        HexCreature* candidate = addLookalike(2531, c.candidatePos, c.look);
        // The search knows nothing of the bounce limit. With a limit of 0 it still finds the
        // candidate, and it is the shot below that then does not bounce.
        EXPECT_EQ(ability->findBounceTarget(ATTACKER, VICTIM, c.range, H::RANGED_ATTACK_TYPE),
                  c.found ? candidate->getId() : 0u)
            << c.name;
        shoot(VICTIM, c.range);
        // The flight ends after 2 ticks, so 4 are enough to see a bounce or to be sure that none
        // comes.
        const std::vector<Recorded> bounces = bouncesUntil(now() + 4);
        EXPECT_EQ(bounces.size(), c.bounced ? 1u : 0u) << c.name;
        // Ability and candidate both go before the next case; left in place, they could add a
        // bounce or a target that the next row does not expect.
        attacker->removeAbility(ability->getId());
        removeFromWorld(candidate->getId());
    }
}

TEST_F(BounceAttackAbilityTest, TargetsAreRememberedForAWhileAndFollowersJudgedByTheirMaster) {
    auto ability = makeOwned(1);
    HexCreature* lookalike = addLookalike(2532, HexCoord(10, 8, 1));
    // This creature was never a target itself; having the look of one is enough.
    EXPECT_TRUE(ability->isRecentTargetGraphics(ATTACKER, lookalike->getId()));
    EXPECT_FALSE(ability->isRecentTargetGraphics(ATTACKER, ATTACKER)) << "never the attacker itself";

    // The owner's follower looks the same but is judged by its master, the owner.
    HexCreature* follower = addLookalike(2533, HexCoord(9, 9, 1));
    // The follower would pass by its own look. Its master is the attacker, who never counts as a
    // target, so the answer is no.
    world.getControlCreatureManager()->restoreEnslavement(ATTACKER, follower->getId(), 0, {}, 0);
    drain();
    EXPECT_FALSE(ability->isBounceableCreature(ATTACKER, follower->getId()));
    EXPECT_TRUE(ability->isBounceableCreature(ATTACKER, lookalike->getId()));

    // 30000 ticks after the last such target the look is forgotten.
    runTick(now() + BounceAttackAbility::RECENT_TARGET_TICKS);
    EXPECT_TRUE(ability->isRecentTargetGraphics(ATTACKER, lookalike->getId()));
    runTick(now() + 1);
    EXPECT_FALSE(ability->isRecentTargetGraphics(ATTACKER, lookalike->getId()));
}

TEST_F(BounceAttackAbilityTest, BlockedAttacksBounceAndOtherTypesDoNot) {
    auto ability = makeOwned(1);
    addLookalike(2534, HexCoord(10, 8, 1));
    // A defence of 9 against an attack of 3, so the shot does no harm and the bounce has to come
    // all the same.
    defendWith(victim, "9");
    shoot(VICTIM, 3);
    EXPECT_EQ(bouncesUntil(now() + 4).size(), 1u) << "the bounce does not wait for the outcome";
    // The ability was made for ranged attacks, so one of another type is not followed even with a
    // fitting creature next to the target.
    shoot(VICTIM, 3, H::BOOMERANG_ATTACK_TYPE);
    EXPECT_TRUE(bouncesUntil(now() + 4).empty());

    // A lost ability follows no more attacks, but one in flight may still bounce.
    shoot(VICTIM, 3);
    attacker->removeAbility(ability->getId());
    drain();
    // Losing the ability clears the owner and both filtered subscriptions. A subscription left
    // behind would go on delivering the attacker's events to an ability without an owner.
    EXPECT_EQ(ability->getOwnerId(), 0u);
    EXPECT_EQ(filteredSubscriptions(E::ATTACK_START_EVENT, E::CREATURE_ID, ATTACKER), 0u);
    EXPECT_EQ(filteredSubscriptions(E::TARGET_SET_EVENT, E::CREATURE_ID, ATTACKER), 0u);
    EXPECT_EQ(bouncesUntil(now() + 4).size(), 0u) << "the look is forgotten with the owner";
    shoot(VICTIM, 3);
    EXPECT_TRUE(bouncesUntil(now() + 4).empty());
}

TEST_F(BounceAttackAbilityTest, DefinitionsDefaultToOneBounceOfNoType) {
    HexAbilityLibrary library;
    const uint64_t plain = library.defineAbility("plain", {{"TYPE", "BOUNCE_ATTACK"}});
    // The text " 3 bounces" reads as 3: the space in front and the words behind the number are
    // passed over.
    const uint64_t keyed = library.defineAbility(
        "keyed", {{"TYPE", "BOUNCE_ATTACK"}, {"MAX_BOUNCES", " 3 bounces"}, {"ATTACK_TYPE", "RANGED_ATTACK_TYPE"}});
    auto a = library.makeAbility(&world, plain, 0);
    auto b = library.makeAbility(&world, keyed, 0);
    EXPECT_EQ(dynamic_cast<BounceAttackAbility&>(*a).getMaxBounces(), 1);
    EXPECT_EQ(dynamic_cast<BounceAttackAbility&>(*a).getAttackType(), H::NO_ATTACK_TYPE);
    EXPECT_EQ(a->getTargetType(), HexAbility::TARGET_NONE);
    EXPECT_EQ(a->getCooldown(), 0u);
    // A passive ability answers this whatever the target is; it works through events and is not
    // used by hand.
    EXPECT_EQ(a->checkTargetConditions(ATTACKER, HexCoord(), HexFace::Face(6), 0), HexAbility::ABILITY_PASSIVE);
    EXPECT_EQ(dynamic_cast<BounceAttackAbility&>(*b).getMaxBounces(), 3);
    EXPECT_EQ(dynamic_cast<BounceAttackAbility&>(*b).getAttackType(), H::RANGED_ATTACK_TYPE);
    // The whole message is compared, with the ability's name in it, and a fresh library keeps the
    // failed definition apart from the two above.
    EXPECT_EQ(errorOf([&] {
                  HexAbilityLibrary().defineAbility("it", {{"TYPE", "BOUNCE_ATTACK"}, {"TARGET_TYPE", "TARGET_SELF"}});
              }),
              "ability \"it\": unknown property \"TARGET_TYPE\"");
}

} // namespace
