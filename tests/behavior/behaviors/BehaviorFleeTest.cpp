/*
 * Checks behaviours that flee from the combat target, some only at low health or after an attack,
 * and one that flees from a fixed creature. The wish to flee shows at once as a valid target in
 * the path mover, while a score of 1 needs a path as well. Tests of the score therefore run server
 * ticks, and tests of the decision only drain events or set the tick by hand.
 */
#include "behavior/behaviors/BehaviorFleeFromFixedTarget.h"
#include "behavior/behaviors/BehaviorFleeFromTarget.h"
#include "behavior/behaviors/BehaviorFleeOnLowHealth.h"
#include "behavior/behaviors/BehaviorFleeWhenAttacked.h"

#include "BehaviorTestSupport.h"
#include "behavior/HexCreaturePathMover.h"
#include "combat/HexCombatHandler.h"

#include <gtest/gtest.h>

using namespace behavior_test;

namespace {

constexpr uint64_t THREAT = 3002;

class BehaviorFleeTest : public BehaviorTest {
protected:
    void SetUp() override {
        BehaviorTest::SetUp();
        // A long corridor: the only way away from the threat at (2, 1) is east.
        draw({"################", "#..............#", "################"});
        world.setCreature(walker, at(4, 1));
        threat = addCreature(THREAT, at(2, 1));
    }

    // Announces an attack without running a fight. The event is drained at the current tick, so
    // now() still gives the tick of the attack afterwards.
    void attackWalker(uint64_t attacker) {
        const uint32_t t = now();
        EventHandler::addEvent(HexEvent::makeAttackStartEvent(
            attacker, WALKER, 1, 1, 1, 0, static_cast<HexCombatHandler::AttackType>(0),
            static_cast<HexCombatHandler::DiceType>(0), static_cast<HexCombatHandler::AttackSource>(0), 0, 0, 0, t,
            t + 10, 5));
        drain();
    }

    // The cast is unchecked, so this may be called only while a behaviour derived from
    // BehaviorGoToPath is held. A true result means a flight is wanted, not that a path was found.
    bool flightWanted() const {
        return static_cast<BehaviorGoToPath*>(behavior.get())->getPathMover()->isTargetValid();
    }

    HexCreature* threat = nullptr;
};

} // namespace

TEST_F(BehaviorFleeTest, FleesFromTheTargetAlongTheCorridorAndScoresOneWhileAPathExists) {
    // The creature is allowed to move items, so the false moves_items below must come from the
    // behaviour itself.
    setAbility(HexCreature::MOVES_ITEMS, 1);
    auto* flee = adopt(std::make_unique<BehaviorFleeFromTarget>(&world));
    const HexSuperPathFinder::PathFindConfig& config = flee->getPathMover()->getPathConfig();
    EXPECT_EQ(config.path_type, HexSuperPathFinder::FLEE);
    EXPECT_EQ(config.search_limit, 20);
    EXPECT_EQ(config.stop_distance, 20);
    EXPECT_EQ(config.vertical_stop_distance, 20);
    EXPECT_TRUE(config.keep_partial_result);
    EXPECT_FALSE(config.moves_items) << "a flight never stops to push items, whatever the creature may do";

    serverTicks(3);
    EXPECT_TRUE(reports.empty()) << "no target, nothing to flee from";
    setTarget(THREAT);
    // The score does not rise in the call that sets the target; the path search gets up to 10
    // ticks to answer.
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 10));
    flee->start();
    serverTicks(600);
    EXPECT_GE(walker->getPos().q, 9) << "it ran east, away from the threat";
    EXPECT_TRUE(requests().size() >= 5u);

    setTarget(0);
    ASSERT_TRUE(tickUntil([&] { return lastReport() == -1; }, 3)) << "a cleared target ends the flight";
    EXPECT_FALSE(flee->getPathMover()->isTargetValid());
}

TEST_F(BehaviorFleeTest, LowHealthFleesOnlyBelowTheShareOfMaximumHealth) {
    struct Case {
        int threshold, maxHealth, health;
        bool flees;
    };
    // The limit is a whole number: 15 x 30 / 100 is 4.5 and is cut to 4, so health 3 flees and
    // health 4 does not.
    const std::vector<Case> cases = {
        {30, 100, 29, true}, {30, 100, 30, false}, // the limit itself is not below it
        {30, 15, 3, true},   {30, 15, 4, false},   // 15 x 30 / 100 = 4
        {0, 100, 1, false},                        // threshold 0 never flees while alive
        {100, 100, 99, true}, {100, 100, 100, false},
    };
    for (const Case& c : cases) {
        adopt(std::make_unique<BehaviorFleeOnLowHealth>(&world, c.threshold));
        // The walker still has the target of the previous round. Clearing it first makes THREAT a
        // real change that the new behaviour is told about.
        setTarget(0);
        setTarget(THREAT);
        walker->setProperty(HexCreature::MAX_HEALTH, c.maxHealth, HexCreature::EFFECTIVE_PROPERTIES);
        walker->setProperty(HexCreature::CURRENT_HEALTH, c.health, HexCreature::EFFECTIVE_PROPERTIES);
        drain(); // the health updates re-decide
        EXPECT_EQ(flightWanted(), c.flees) << c.threshold << "% of " << c.maxHealth << " at " << c.health;
    }
    setTarget(0);
    EXPECT_FALSE(flightWanted()) << "no target, no flight at any health";
}

TEST_F(BehaviorFleeTest, AttackedFleesForFiveHundredTicksFromTheTargetWhoeverAttacked) {
    auto* flee = adopt(std::make_unique<BehaviorFleeWhenAttacked>(&world));
    setTarget(THREAT);
    EXPECT_FALSE(flightWanted()) << "not attacked yet";
    // The attacker is not the walker's target, so the location checked below shows which of the
    // two the flight is from.
    HexCreature* bystander = addCreature(3003, at(8, 1));
    attackWalker(bystander->getId());
    const uint32_t attacked = now();
    EXPECT_EQ(flee->getLastAttackTick(), attacked);
    EXPECT_TRUE(flightWanted());
    EXPECT_EQ(flee->getPathMover()->getTargetLocation(), threat->getPos()) << "it flees from its target";

    // The tick is set by hand and the state updated directly, which pins the limit: 499 ticks
    // after the attack the flight is still wanted, at 500 it is over.
    TickHandler::getInstance()->setTick(attacked + 499);
    flee->updateState();
    EXPECT_TRUE(flightWanted());
    TickHandler::getInstance()->setTick(attacked + 500);
    flee->updateState();
    EXPECT_FALSE(flightWanted());
}

TEST_F(BehaviorFleeTest, FixedTargetFleesFromItsCreatureAloneAndIdZeroNever) {
    // Id 0 stands for no creature, so the score stays at -1 and the path mover gets no target.
    auto* never = adopt(std::make_unique<BehaviorFleeFromFixedTarget>(&world, 0));
    serverTicks(3);
    EXPECT_EQ(never->getScore(), -1);
    EXPECT_FALSE(never->getPathMover()->isTargetValid());

    auto* flee = adopt(std::make_unique<BehaviorFleeFromFixedTarget>(&world, THREAT));
    EXPECT_TRUE(flee->getPathMover()->isTargetValid()) << "decided at the end of initialize, no target needed";
    ASSERT_TRUE(tickUntil([&] { return lastReport() == 1; }, 10));
    flee->start();
    serverTicks(300);
    // The walker starts two cells from the threat, at q 4 against 2, so a distance above 2 means
    // it moved away.
    EXPECT_GT(distanceTo(threat), 2);
}
