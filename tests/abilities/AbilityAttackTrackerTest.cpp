/*
 * Sends attacks through the event queue of a flat world and checks which of a tracker's four
 * callbacks each one reaches. The callbacks append to one shared list, so a test reads both the
 * outcome and its order from it. A follow has to come before the attack that carries its track id,
 * and the attack helper drains the queue before the list is read.
 */
#include "abilities/AbilityAttackTracker.h"

#include "../FlatWorldFixture.h"
#include "HexIdMaker.h"
#include "combat/HexCombatHandler.h"
#include "events/SubscriptionLabel.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using H = HexCombatHandler;

constexpr uint64_t CASTER = 2401;
constexpr uint64_t VICTIM = 2402;
constexpr uint64_t DEFENSE_ROLL = 7401;

class AbilityAttackTrackerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        addCreature(CASTER, HexCoord(8, 8, 1));
        HexCreature* victim = addCreature(VICTIM, HexCoord(9, 8, 1));
        victim->setProperty(HexCreature::DEFENSE_ID, DEFENSE_ROLL, EFFECTIVE);
        // The defence is a constant roll of 2, so results are exact: damage 5 leaves 3, damage 2
        // leaves nothing.
        world.getDiceRollManager()->registerRoll(DEFENSE_ROLL, HexDiceRoll::parse("2"));
        drain();
    }
    // Follows an attack that records what it hears into seen.
    uint64_t follow() {
        return tracker.follow(
            {[this](HexEvent*) { seen.push_back("start"); }, [this](HexEvent*) { seen.push_back("defense"); },
             [this](HexEvent* event) {
                 seen.push_back("damage " + std::to_string(event->getValue<int32_t>(E::DAMAGE_VALUE)));
             },
             [this](HexEvent*) { seen.push_back("unreachable"); }},
            subscriptionLabel());
    }
    // Caster and victim stand on neighbouring columns, so range 1 reaches the victim and range 0
    // does not.
    static void attack(uint64_t target, int32_t damage, int32_t range, uint64_t track) {
        EventHandler::addEvent(E::makeCustomAttackRequestEvent(CASTER, target, CASTER, damage, range, 0,
                                                               H::MEELE_ATTACK_TYPE, H::SPELL_DICE,
                                                               H::ABILITY_ATTACK_SOURCE, 0, 0, track, 0));
        drain();
    }

    AbilityAttackTracker tracker;
    std::vector<std::string> seen;
};

TEST_F(AbilityAttackTrackerTest, EachTrackHearsItsOwnOutcomeOnceThenEnds) {
    const uint64_t hit = follow();
    const uint64_t blocked = follow();
    const uint64_t missed = follow();
    EXPECT_EQ(blocked, hit + 1) << "tracks come from the attack id class";
    // Asking for the next id also uses it up, so the tracks followed later no longer come directly
    // after missed.
    EXPECT_EQ(HexIdMaker::getInstance()->getUniqueId(H::TRACK_ID_CLASS), missed + 1);
    EXPECT_EQ(tracker.size(), 3u);

    attack(VICTIM, 5, 1, hit);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "damage 3"}));
    EXPECT_FALSE(tracker.isFollowing(hit));
    seen.clear();
    attack(VICTIM, 2, 1, blocked);
    attack(VICTIM, 5, 0, missed); // out of reach
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "defense", "unreachable"}));
    EXPECT_EQ(tracker.size(), 0u);

    // A track that ended, or was dropped, hears nothing more.
    seen.clear();
    const uint64_t dropped = follow();
    tracker.drop(dropped);
    // On a followed track this blow would add "start" and "damage 3", so the empty list below
    // shows that neither track is heard.
    attack(VICTIM, 5, 1, dropped);
    attack(VICTIM, 5, 1, hit);
    EXPECT_TRUE(seen.empty());
}

} // namespace
