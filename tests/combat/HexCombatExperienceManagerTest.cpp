/*
 * Checks who is rewarded when a creature dies, and with how much. The fixture puts one creature
 * that will die and four others into a flat world, then sends damage and attack events over the
 * bus, draining it after each so that the exchange is known before the next step. Killing the
 * creature yields reward events, which are compared as pairs of creature id and experience. The
 * tests also move the world's tick forward, because an exchange counts only for a limited time.
 */
#include "combat/HexCombatExperienceManager.h"

#include "../FlatWorldFixture.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;
using H = HexCombatHandler;

constexpr uint64_t DEAD = 6001;
constexpr uint64_t A = 6002;
constexpr uint64_t B = 6003;
constexpr uint64_t BYSTANDER = 6004;
constexpr uint64_t MASTER = 6005;
constexpr uint64_t GHOST = 6999; // never a creature of the world

using Rewards = std::vector<std::pair<uint64_t, int32_t>>;

class HexCombatExperienceManagerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        dead = addCreature(DEAD, HexCoord(8, 8, 1));
        for (uint64_t id : {A, B, BYSTANDER, MASTER}) {
            // The id gives the column, 6002 standing at q 2 and 6005 at q 5, so no two of them
            // share a tile.
            addCreature(id, HexCoord(static_cast<int32_t>(id - 6000), 2, 1));
        }
        // 450 / 200 is cut to 2, which makes the reward 12 in the tests that keep this worth.
        setWorth(10, 450); // 10 + 450 / 200
        rewards = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::REWARD_EXPERIENCE_EVENT});
    }

    // Experience is mirrored into the effective array, which the reward reads.
    void setWorth(int32_t reward, int32_t experience) {
        // Acts on whatever creature the dead pointer names, so a test that points it at a new one
        // has to set the worth again.
        dead->setProperty(C::REWARD_EXPERIENCE, reward, EFFECTIVE);
        dead->setProperty(C::EXPERIENCE, experience, EFFECTIVE);
        drain();
    }

    static void damage(uint64_t attacker, uint64_t target) {
        EventHandler::addEvent(E::makeDamageEvent(attacker, target, 1, 0, H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, false));
        drain();
    }
    static void attackStart(uint64_t attacker, uint64_t target) {
        EventHandler::addEvent(E::makeAttackStartEvent(attacker, target, attacker, 1, 1, 0, H::MEELE_ATTACK_TYPE,
                                                       H::MEELE_DICE, H::WEAPON_ATTACK_SOURCE, 0, 0, 0, now(),
                                                       now() + 50, 0));
        drain();
    }

    Rewards die() {
        // Rewards recorded earlier are dropped first, so the result holds only those of this
        // death, in the order they were dispatched.
        rewards->take();
        dead->kill();
        drain();
        Rewards result;
        for (const Recorded& entry : rewards->take()) {
            result.emplace_back(entry.event->getValue<uint64_t>(E::CREATURE_ID),
                                entry.event->getValue<int32_t>(E::EXPERIENCE));
        }
        return result;
    }

    HexCreature* dead = nullptr;
    std::unique_ptr<EventRecorder> rewards;
};

TEST_F(HexCombatExperienceManagerTest, EveryRecentPartnerGetsTheWholeRewardOnce) {
    // B strikes before A, yet A comes first in the result: the order of the blows does not decide
    // the order of the rewards.
    damage(B, DEAD);
    damage(A, DEAD);
    attackStart(DEAD, BYSTANDER);
    attackStart(DEAD, A); // A is rewarded as an attacker, not again as a victim
    EXPECT_EQ(die(), (Rewards{{A, 12}, {B, 12}, {BYSTANDER, 12}}));
}

TEST_F(HexCombatExperienceManagerTest, PartnersAreForgottenTwentyThousandTicksAfterTheirLatestExchange) {
    const uint32_t start = now();
    HexCreature* second = addCreature(6010, HexCoord(3, 3, 1));
    second->setProperty(C::REWARD_EXPERIENCE, 5, EFFECTIVE);
    damage(A, DEAD);
    damage(A, 6010);
    attackStart(DEAD, BYSTANDER);
    // Halfway through, A and DEAD meet again, which keeps that pair until start + 30000. The pairs
    // of A with the second creature and of DEAD with BYSTANDER still date from start.
    runTick(start + 10000);
    attackStart(A, DEAD); // renews A and DEAD, not DEAD and BYSTANDER
    runTick(start + 19999);
    // The second one dies on the last tick of its memory of A.
    rewards->take();
    second->kill();
    drain();
    ASSERT_EQ(rewards->take().size(), 1u);
    // One tick later the pair with BYSTANDER is exactly 20000 ticks old and gone, so only A is
    // rewarded.
    runTick(start + 20000);
    EXPECT_EQ(die(), (Rewards{{A, 12}}));

    // Long after the latest exchange nobody remains.
    dead = addCreature(6011, HexCoord(4, 4, 1));
    setWorth(10, 0);
    damage(B, 6011);
    // The blow by B fell at start + 20000, so its 20000 ticks are over here.
    runTick(start + 40000);
    EXPECT_TRUE(die().empty());
}

TEST_F(HexCombatExperienceManagerTest, MastersOfAttackersShareTheRewardAndAreRewardedOnce) {
    world.getControlCreatureManager()->restoreEnslavement(MASTER, A, 0, {}, 0);
    drain();
    // The master never fought, but its follower did, and both get the full 12, not a split of it.
    damage(A, DEAD);
    EXPECT_EQ(die(), (Rewards{{A, 12}, {MASTER, 12}}));
}

TEST_F(HexCombatExperienceManagerTest, AMasterThatAlsoFoughtIsRewardedOnlyAsAnAttacker) {
    world.getControlCreatureManager()->restoreEnslavement(MASTER, A, 0, {}, 0);
    drain();
    damage(A, DEAD);
    // MASTER now qualifies twice, as an attacker and as the master of A, and must still appear
    // once.
    damage(MASTER, DEAD);
    EXPECT_EQ(die(), (Rewards{{A, 12}, {MASTER, 12}}));
}

TEST_F(HexCombatExperienceManagerTest, AFollowerKilledStillRewardsCreaturesThatAreNotPlayers) {
    // Here the dead creature is the follower. Its master took no part in the fight and gets
    // nothing, while the attacker is paid as usual.
    world.getControlCreatureManager()->restoreEnslavement(MASTER, DEAD, 0, {}, 0);
    drain();
    damage(A, DEAD);
    EXPECT_EQ(die(), (Rewards{{A, 12}}));
}

TEST_F(HexCombatExperienceManagerTest, NoRewardForWorthlessDeathsUnknownPartnersOrDamageFromNobody) {
    // Attacker 0 stands for damage that no creature dealt.
    damage(0, DEAD);
    damage(DEAD, DEAD); // hurting itself makes no partner of itself
    damage(GHOST, DEAD);
    attackStart(DEAD, GHOST);
    EXPECT_TRUE(die().empty());

    // 0 + 199 / 200 is nothing: nobody is rewarded, and the memory of the
    // dead creature goes all the same.
    dead = addCreature(6010, HexCoord(3, 3, 1));
    setWorth(0, 199);
    damage(A, 6010);
    EXPECT_TRUE(die().empty());
    // The creature is now worth 50 and its death is announced a second time. Had the first death
    // left A remembered, A would be rewarded here.
    setWorth(50, 0);
    EventHandler::addEvent(E::makeDeathEvent(6010));
    drain();
    EXPECT_TRUE(rewards->take().empty());
}

} // namespace
