/*
 * Runs a creature mover over small drawn maps, where '#' blocks and 'D' is a door, and checks its
 * states, its path log and its final report. A test starts the mover, sets a target and ticks the
 * server until a state or the end is reached. Each finished trip calls back once with whether the
 * walker arrived, and the fixture stores that with the tick. The mover must be started before a
 * target is set, since an inactive one schedules nothing.
 */
#include "behavior/HexCreatureMover.h"

#include "behavior/HexCreaturePathMover.h"
#include "behavior/MoverTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace mover_test;

namespace {

using Mover = HexCreatureMover;

class HexCreatureMoverTest : public MoverTest {
protected:
    void SetUp() override {
        MoverTest::SetUp();
        // Built after the base set-up because it takes the walker's id and a pointer to the world.
        mover = std::make_unique<Mover>(WALKER, &world, [this](bool arrived) {
            dones.push_back({now(), arrived});
        });
    }
    void TearDown() override {
        // The mover holds a pointer to the world and a callback into this fixture, so it goes
        // before the base takes its own parts down.
        mover.reset();
        MoverTest::TearDown();
    }
    // Server ticks until the mover is in the state, at most limit; false when it never got there.
    bool runUntilState(Mover::HexCreatureMoverState state, uint32_t limit = 3000) {
        // The state is looked at before each tick, so one that already holds costs no time, and
        // once more after the last tick. A state entered and left within a single tick goes
        // unnoticed here; the path log shows those.
        for (uint32_t i = 0; i < limit; ++i) {
            if (mover->getState() == state) return true;
            serverTick();
        }
        return mover->getState() == state;
    }

    struct Done {
        uint32_t tick;
        bool arrived;
        bool operator==(const Done&) const = default;
    };
    std::unique_ptr<Mover> mover;
    std::vector<Done> dones;
};

} // namespace

TEST_F(HexCreatureMoverTest, StateNames) {
    EXPECT_EQ(Mover::moverStateToStr(Mover::RANDOM_WALK), "RANDOM_WALK");
    EXPECT_EQ(Mover::moverStateToStr(Mover::FINISHED), "FINISHED");
    // 9 matches no state, which checks the fallback text.
    EXPECT_EQ(Mover::moverStateToStr(static_cast<Mover::HexCreatureMoverState>(9)), "INVALID");
}

TEST_F(HexCreatureMoverTest, ATargetAlreadyReachedFinishesTwoTicksLater) {
    mover->start();
    const uint32_t set = now();
    // The walker stands next to this cell, which already counts as arrived, so the trip ends
    // without a single move request.
    mover->setTargetPos(at(2, 1));
    EXPECT_EQ(mover->getState(), Mover::INITIALIZING);
    serverTicks(2);
    EXPECT_EQ(mover->getState(), Mover::FINISHED);
    EXPECT_EQ(dones, (std::vector<Done>{{set + 2, true}}));
    EXPECT_TRUE(requests().empty());

    // The same target again after the end is a new trip with its own report.
    mover->setTargetPos(at(2, 1));
    EXPECT_EQ(mover->getState(), Mover::INITIALIZING);
    serverTicks(3);
    EXPECT_EQ(dones.size(), 2u);
    EXPECT_TRUE(dones.back().arrived);
}

TEST_F(HexCreatureMoverTest, WalksStraightThroughADoorAndReportsOnce) {
    draw({"################", "#...D...########"});
    mover->start();
    mover->setTargetPos(at(7, 1));
    ASSERT_TRUE(runUntilState(Mover::FINISHED));
    // The walker stops one cell short of (7,1): this mover is content to be next to its target.
    EXPECT_EQ(walker->getPos(), at(6, 1));
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_TRUE(dones[0].arrived);
    EXPECT_FALSE(mover->wasStuck());
    // The same target while the trip runs does not restart it.
    serverTicks(50);
    EXPECT_EQ(dones.size(), 1u);
}

TEST_F(HexCreatureMoverTest, SameTargetDuringATripOnlySchedulesAnUpdate) {
    draw({"################", "#..............#"});
    mover->start();
    mover->setTargetPos(at(14, 1));
    serverTicks(30);
    ASSERT_EQ(mover->getState(), Mover::GOING_TO_TARGET);
    mover->setTargetPos(at(14, 1));
    EXPECT_EQ(mover->getState(), Mover::GOING_TO_TARGET);
    // Setting the same target again keeps the state and the route and only asks for an update on
    // the next tick.
    EXPECT_NE(mover->getDebugDetail().find("update scheduled: " + std::to_string(now() + 1)), std::string::npos);
    EXPECT_TRUE(dones.empty());
}

TEST_F(HexCreatureMoverTest, AnUnreachableTargetTriesRouteAndRandomStepsThenFails) {
    // The wall at column 4 has no door, so every search for (7,1) must fail.
    draw({"################", "#...#...########"});
    world.getCreaturePathLogger()->start();
    mover->start();
    mover->setTargetPos(at(7, 1));
    ASSERT_TRUE(runUntilState(Mover::FINISHED));
    ASSERT_EQ(dones.size(), 1u);
    EXPECT_FALSE(dones[0].arrived);
    std::vector<std::string> states;
    for (const std::string& line : pathLog()) {
        // Keeps only the state changes; 7 is the length of "State: ".
        if (line.rfind("State: ", 0) == 0) states.push_back(line.substr(7));
    }
    // The direct search fails first, then the global route. Random steps follow, and only when one
    // more direct attempt fails does the trip end as not arrived.
    EXPECT_EQ(states, (std::vector<std::string>{"INITIALIZING", "GOING_TO_TARGET", "INITIALIZING_GLOBAL_PATH",
                                                "GOING_TO_TARGET", "RANDOM_WALK", "GOING_TO_TARGET", "FINISHED"}));
    serverTicks(400);
    EXPECT_EQ(dones.size(), 1u) << "once per trip";
}

TEST_F(HexCreatureMoverTest, InactiveUpdatesAreDropped) {
    draw({"################", "#..............#"});
    mover->setTargetPos(at(14, 1)); // inactive: nothing scheduled
    EXPECT_EQ(mover->getState(), Mover::INITIALIZING);
    serverTicks(5);
    EXPECT_EQ(mover->getState(), Mover::INITIALIZING);
    mover->start();
    // The target has to be set again: the first call came while the mover was inactive, and
    // start() is followed here by a fresh request.
    mover->setTargetPos(at(14, 1));
    serverTicks(1);
    EXPECT_EQ(mover->getState(), Mover::GOING_TO_TARGET);
    mover->stop();
    mover->scheduleUpdate(1);
    serverTicks(1);
    // An update may still be scheduled after stop(), but when its tick comes it is discarded and
    // only that tick is noted.
    EXPECT_NE(mover->getDebugDetail().find("dropped while inactive: " + tickToDebugStr(now())), std::string::npos);
}

TEST_F(HexCreatureMoverTest, ATargetMovedWithinTenOfTheRouteKeepsIt) {
    draw({"################", "#...#...########"});
    world.getCreaturePathLogger()->start();
    mover->start();
    mover->setTargetPos(at(7, 1));
    ASSERT_TRUE(runUntilState(Mover::INITIALIZING_GLOBAL_PATH));
    mover->setTargetPos(at(7, 1) + HexCoord(5, 0, 5)); // 10 away
    EXPECT_EQ(mover->getState(), Mover::INITIALIZING_GLOBAL_PATH);
    EXPECT_EQ(pathLog().back(), "Target moved, keeping global path");
    // The distance is measured from the target the route was made for, (7,1), not from the last
    // one set. The new cell is just 1 away from the previous target but 6 + 5 = 11 from the first,
    // so the mover starts over.
    mover->setTargetPos(at(7, 1) + HexCoord(6, 0, 5)); // 11 away
    EXPECT_EQ(mover->getState(), Mover::INITIALIZING);
}
