// Steps, follow-up actions, attack cycles, damage and death of a creature in
// a flat world, driven tick by tick through the event bus.
#include "creatures/HexCreature.h"

#include "FlatWorldFixture.h"

#include <gtest/gtest.h>

using namespace flat_world;

namespace {

using C = HexCreature;
using E = HexEvent;

// One creature, 2001, stands on the grass at (8, 8, 1), and its methods are called directly.
// runTick and runUntil then move the clock, which brings the callbacks of steps and attacks due.
class HexCreatureStepTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        walker = addCreature(2001, HexCoord(8, 8, 1));
    }
    HexCreature* walker = nullptr;
};

TEST_F(HexCreatureStepTest, StepTicksAndHalfwaySwitch) {
    EventRecorder recorder({E::CREATURE_START_MOVE_EVENT, E::CREATURE_UPDATE_POS_EVENT, E::CREATURE_END_MOVE_EVENT});
    const HexCoord target(9, 8, 1);
    // Speed 100 with a move delay of 100 gives 100 * 100 / 100 = 100 ticks. The halfway tick lies
    // 50 after the start.
    walker->startMove(target, 100);
    drain();
    EXPECT_EQ(walker->getMoveStartTick(), 1000u);
    EXPECT_EQ(walker->getMoveHalfwayTick(), 1050u);
    EXPECT_EQ(walker->getMoveEndTick(), 1100u);
    std::vector<Recorded> events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<uint32_t>(E::START_TICK), 1000u);
    EXPECT_EQ(events[0].event->getValue<uint32_t>(E::END_TICK), 1100u);

    // The position changes in one jump on the halfway tick: at 1049 it is still the old cell, at
    // 1050 the new one. Code that reads the position during a step must expect either.
    runUntil(1049);
    EXPECT_EQ(walker->getPos(), HexCoord(8, 8, 1));
    EXPECT_TRUE(recorder.take().empty());
    runTick(1050);
    EXPECT_EQ(walker->getPos(), target);
    events = recorder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, E::CREATURE_UPDATE_POS_EVENT);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::POS), target);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(E::OLD_POS), HexCoord(8, 8, 1));
    // The creature only announces its new position; the tile lists change when the world handles
    // that event.
    EXPECT_EQ(terrain->getTile(target).getCreatures().count(2001), 1u) << "the world moved it on the terrain";
    EXPECT_TRUE(terrain->getTile(HexCoord(8, 8, 1)).isFree());

    runUntil(1099);
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 1);
    runTick(1100);
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 0);
    EXPECT_EQ(recorder.takeTypes(), std::vector<E::EventType>{E::CREATURE_END_MOVE_EVENT});
}

TEST_F(HexCreatureStepTest, SpeedDividesTheDelay) {
    // Integer division rounds down: 100 * 100 / 150 is 66 ticks, and half of that is 33.
    walker->startMove(HexCoord(9, 8, 1), 150);
    EXPECT_EQ(walker->getMoveHalfwayTick(), 1033u);
    EXPECT_EQ(walker->getMoveEndTick(), 1066u);
}

TEST_F(HexCreatureStepTest, InstantStepRunsInsideStartMove) {
    EventRecorder recorder({E::CREATURE_START_MOVE_EVENT, E::CREATURE_UPDATE_POS_EVENT, E::CREATURE_END_MOVE_EVENT,
                            E::CREATURE_UPDATE_PROPERTY_EVENT, E::CREATURE_MOVE_REQUEST_EVENT});
    // Set before the step, as the step below also ends inside startMove; a follow-up set
    // afterwards would come too late for it.
    walker->setNextMove(C::MOVE_STEP, HexCoord2d::DIRECTION_2);
    // 100 * 100 / 10001 rounds down to 0 ticks, so the position changes and the step ends before
    // the call returns.
    walker->startMove(HexCoord(9, 8, 1), 100 * 100 + 1);
    EXPECT_EQ(walker->getPos(), HexCoord(9, 8, 1));
    // The world's movement handler is subscribed too; keep only what the
    // creature itself announced in startMove.
    EXPECT_EQ(recorder.takeTypes(), std::vector<E::EventType>{}) << "nothing dispatched yet";
    drain();
    std::vector<E::EventType> types;
    for (const Recorded& entry : recorder.take()) {
        // Leaves out events of other creatures and other ticks, so the order below belongs to this
        // one step.
        if (entry.event->getValue<uint64_t>(E::CREATURE_ID) == 2001 && entry.tick == 1000) {
            types.push_back(entry.type);
        }
    }
    // At least six, not exactly six: the world answers the follow-up request, and that step adds
    // events of its own.
    ASSERT_GE(types.size(), 6u);
    // The start event comes last, after the end event and the follow-up request, because the whole
    // step runs through before startMove announces it. Listeners cannot rely on the start coming
    // first when a step takes no time.
    EXPECT_EQ(std::vector<E::EventType>(types.begin(), types.begin() + 6),
              (std::vector<E::EventType>{E::CREATURE_UPDATE_PROPERTY_EVENT, E::CREATURE_UPDATE_POS_EVENT,
                                         E::CREATURE_UPDATE_PROPERTY_EVENT, E::CREATURE_END_MOVE_EVENT,
                                         E::CREATURE_MOVE_REQUEST_EVENT, E::CREATURE_START_MOVE_EVENT}));
}

TEST_F(HexCreatureStepTest, OneQueuedFollowUpStep) {
    EventRecorder recorder({E::CREATURE_MOVE_REQUEST_EVENT, E::CREATURE_ROTATE_REQUEST_EVENT});
    walker->startMove(HexCoord(9, 8, 1), 100);
    walker->setNextMove(C::MOVE_ROTATE, HexCoord2d::DIRECTION_3);
    // There is one slot and no list, so the last call wins and the turn is lost.
    walker->setNextMove(C::MOVE_STEP, HexCoord2d::DIRECTION_1); // replaces the turn
    runUntil(1099);
    EXPECT_TRUE(recorder.take().empty());
    runTick(1100);
    std::vector<Recorded> requests = recorder.take();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].type, E::CREATURE_MOVE_REQUEST_EVENT);
    EXPECT_EQ(requests[0].event->getValue<int32_t>(E::DIRECTION), 1);
    // The slot is emptied when the request goes out; otherwise the same step would repeat at the
    // end of each step.
    EXPECT_EQ(walker->getNextMoveType(), C::MOVE_NONE);

    // With the queue disabled, setNextMove stores nothing and a step ends without a follow-up.
    walker->disableMoveQueue();
    walker->setNextMove(C::MOVE_STEP, HexCoord2d::DIRECTION_1);
    EXPECT_EQ(walker->getNextMoveType(), C::MOVE_NONE);
}

TEST_F(HexCreatureStepTest, CancelAfterHalfwayStaysInTheTarget) {
    EventRecorder recorder({E::CREATURE_END_MOVE_EVENT});
    walker->startMove(HexCoord(9, 8, 1), 100);
    runUntil(1060);
    // At 1060 the switch of tick 1050 has already happened. Cancelling resets the state but does
    // not put the creature back, and no end event follows at 1100.
    walker->cancelMove();
    runUntil(1120);
    EXPECT_EQ(walker->getPos(), HexCoord(9, 8, 1));
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 0);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(HexCreatureStepTest, MirroredStepWithPastTicksNeverRuns) {
    runTick(1200);
    // Both the halfway tick 1050 and the end tick 1100 lie before the current 1200. Their
    // callbacks do not run late, so the position stays and the state remains 1 until something
    // else resets it.
    walker->setMove(HexCoord(8, 8, 1), HexCoord(9, 8, 1), 1000, 1100);
    runUntil(1300);
    EXPECT_EQ(walker->getPos(), HexCoord(8, 8, 1));
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 1);
}

TEST_F(HexCreatureStepTest, AttackCycleTicks) {
    HexCreature* prey = addCreature(2002, HexCoord(9, 8, 1));
    EventRecorder recorder({E::ATTACK_REQUEST_EVENT, E::TARGET_SET_EVENT});
    // Sets the clock to 500, which makes the ticks below easy to follow: the first attack comes
    // 100 ticks after the target is set, and further ones are 200 apart.
    runTick(500);
    walker->setTarget(2002);
    walker->setTarget(2002); // the same target again: nothing
    drain();
    EXPECT_EQ(recorder.takeTypes(), std::vector<E::EventType>{E::TARGET_SET_EVENT});
    EXPECT_EQ(walker->getAttackTick(), 600u);
    runUntil(599);
    EXPECT_TRUE(recorder.take().empty());
    runTick(600);
    std::vector<Recorded> attacks = recorder.take();
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_EQ(attacks[0].event->getValue<uint64_t>(E::TARGET_ID), 2002u);
    EXPECT_EQ(walker->getAttackTick(), 800u);

    // Out of range at the next check: the cycle pauses until someone moves.
    world.setCreature(prey, HexCoord(11, 8, 1));
    drain();
    runUntil(800);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(walker->getAttackTick(), 0u);
    runTick(850);
    // The move back wakes the cycle. The attack goes out on the same tick, 850, and the next is
    // due 200 later, at 1050.
    world.setCreature(prey, HexCoord(9, 8, 1));
    drain();
    EXPECT_EQ(recorder.takeTypes(), std::vector<E::EventType>{E::ATTACK_REQUEST_EVENT});
    EXPECT_EQ(walker->getAttackTick(), 1050u);
}

TEST_F(HexCreatureStepTest, TargetFartherThanTwentyIsDropped) {
    HexCreature* prey = addCreature(2002, HexCoord(9, 8, 1));
    runTick(500);
    walker->setTarget(2002);
    world.setCreature(prey, HexCoord(8, 8 + 20, 1)); // off the 16-column grid, 20 away
    drain();
    runUntil(600); // unreachable: the cycle pauses
    // Placed on the same cell once more, so that the distance limit is also tried while the attack
    // cycle is paused.
    world.setCreature(prey, HexCoord(8, 8 + 20, 1));
    drain();
    EXPECT_EQ(walker->getTarget(), 2002u) << "exactly 20 away stays";
    // One cell more is over the limit: the target is cleared to 0, not merely paused.
    world.setCreature(prey, HexCoord(8, 8 + 21, 1));
    drain();
    EXPECT_EQ(walker->getTarget(), 0u);
}

TEST_F(HexCreatureStepTest, LethalDamageAnnouncesDeathBeforeHealth) {
    addCreature(2002, HexCoord(9, 8, 1));
    walker->setTarget(2002);
    drain();
    EventRecorder recorder({E::CREATURE_UPDATE_PROPERTY_EVENT, E::TARGET_SET_EVENT, E::DEATH_EVENT});
    // More than the 10 health the creature has, so it dies from one hit.
    walker->applyDamage(15);
    walker->applyDamage(15); // dead: nothing
    drain();
    std::vector<std::pair<E::EventType, uint32_t>> seen;
    for (const Recorded& entry : recorder.take()) {
        // Only property events carry a property type; the others get 0 to fill the pair.
        const uint32_t property =
            entry.type == E::CREATURE_UPDATE_PROPERTY_EVENT ? entry.event->getValue<uint32_t>(E::CREATURE_PROPERTY_TYPE)
                                                            : 0;
        seen.push_back({entry.type, property});
    }
    // ALIVE drops first, then the target is cleared, then the death is announced, and the health
    // follows last. A listener of the death event can therefore count on ALIVE already being 0,
    // but a listener of the health event hears of the death beforehand.
    EXPECT_EQ(seen, (std::vector<std::pair<E::EventType, uint32_t>>{{E::CREATURE_UPDATE_PROPERTY_EVENT, C::ALIVE},
                                                                     {E::TARGET_SET_EVENT, 0},
                                                                     {E::DEATH_EVENT, 0},
                                                                     {E::CREATURE_UPDATE_PROPERTY_EVENT,
                                                                      C::CURRENT_HEALTH}}));
    // 10 - 15 is held at 0 instead of becoming negative.
    EXPECT_EQ(walker->getProperty(C::CURRENT_HEALTH, EFFECTIVE), 0);
    EXPECT_EQ(walker->getProperty(C::ALIVE, EFFECTIVE), 0);
    EXPECT_TRUE(terrain->getTile(HexCoord(8, 8, 1)).isFree()) << "the world took the dead off the terrain";
}

TEST_F(HexCreatureStepTest, NegativeDamageHealsUpToTheMaximum) {
    walker->applyDamage(6);
    EXPECT_EQ(walker->getProperty(C::CURRENT_HEALTH, EFFECTIVE), 4);
    // Damage of -100 would bring 4 health to 104; the result is held at the maximum of 10.
    walker->applyDamage(-100);
    EXPECT_EQ(walker->getProperty(C::CURRENT_HEALTH, EFFECTIVE), 10);
}

TEST_F(HexCreatureStepTest, KillingAMovingCreatureStopsItsStepCallbacks) {
    walker->startMove(HexCoord(9, 8, 1), 100);
    // The death comes at tick 1000, so neither the halfway switch at 1050 nor the end at 1100
    // takes place.
    walker->kill();
    runUntil(1110);
    EXPECT_EQ(walker->getPos(), HexCoord(8, 8, 1));
    EXPECT_EQ(walker->getProperty(C::MOVE_STATE, EFFECTIVE), 1) << "whoever revives it resets the step";
}

} // namespace
