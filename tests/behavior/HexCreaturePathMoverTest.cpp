/*
 * Walks one creature over small drawn maps and checks what its path mover posts, reports and
 * remembers. The fixture ties a mover to the shared walker and collects its scores. A test sets a
 * target or hands over a path, lets ticks or direct calls run, then compares the posted requests,
 * scores, blocked state and log lines. Searches are answered in later server ticks, so a test that
 * needs a found path must tick first. Taking the recorded requests empties the record, so each
 * check sees just what was posted since the one before.
 */
#include "behavior/HexCreaturePathMover.h"

#include "behavior/MoverTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace mover_test;

namespace {

class HexCreaturePathMoverTest : public MoverTest {
protected:
    // The base set-up comes first because it builds the world and the walker that the mover is
    // bound to.
    void SetUp() override {
        MoverTest::SetUp();
        mover = std::make_unique<HexCreaturePathMover>(&world);
        mover->initialize(WALKER, [this](unsigned long long id, int score) {
            EXPECT_EQ(id, mover->getId());
            scores.push_back(score);
        });
    }
    void TearDown() override {
        // The mover goes before the base tears down, since it holds a pointer to the world.
        mover.reset();
        MoverTest::TearDown();
    }

    // Server ticks until the mover reports -1 after having held a path, at most limit ticks.
    void walk(uint32_t limit = 2000) {
        // A trailing -1 is not enough to stop: on a second walk it may be left from the first. So
        // the search must also be over, the path used up, the last step finished (move state 0)
        // and the walker on the current target. Running out of ticks returns silently, and the
        // caller's position checks then show it.
        for (uint32_t i = 0; i < limit; ++i) {
            serverTick();
            if (!scores.empty() && scores.back() == -1 && mover->getPath().empty() && !mover->isWaitingForPath() &&
                walker->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 0 &&
                mover->isOnTarget(walker->getPos(), mover->getTargetLocation())) {
                return;
            }
        }
    }

    std::unique_ptr<HexCreaturePathMover> mover;
    // Scores in the order reported: 1 came with a found path, -1 with a target reached or dropped,
    // an empty path or giving up.
    std::vector<int> scores;
};

} // namespace

TEST_F(HexCreaturePathMoverTest, WalksThroughADoorOpeningItOnTheWay) {
    draw({"################", "#...D...########"});
    // The target is set before start(), and the search is requested all the same; being stopped
    // holds back the steps, not the search.
    mover->setTargetLocation(at(7, 1), true);
    EXPECT_TRUE(mover->isWaitingForPath());
    mover->start();
    walk();
    EXPECT_EQ(walker->getPos(), at(6, 1)) << "one column short of the target is close enough";
    // From column 1 two moves reach column 3, the door at column 4 is used from there, and three
    // more moves end at column 6.
    EXPECT_EQ(requests(), (std::vector<std::string>{"move 1", "move 1", "use (4,1,1)", "move 1", "move 1", "move 1"}));
    ASSERT_GE(scores.size(), 2u);
    EXPECT_EQ(scores.front(), 1);
    EXPECT_EQ(scores.back(), -1);
    EXPECT_TRUE(world.getDoorManager()->isDoorOpen(at(4, 1)));
}

TEST_F(HexCreaturePathMoverTest, ClimbsALadderAndDown) {
    draw({"################", "#..H############"});
    mover->start();
    mover->setTargetLocation(at(4, 1, 4), true);
    walk();
    EXPECT_TRUE(mover->isOnTarget(walker->getPos(), at(4, 1, 4)));
    EXPECT_EQ(walker->getPos().z, 4);
    // Taking the requests here keeps the climb out of the list read after the way down.
    const std::vector<std::string> up = requests();
    ASSERT_GE(up.size(), 2u);
    // One move brings the walker to column 2, next to the ladder at column 3, which it uses from
    // there.
    EXPECT_EQ(std::vector<std::string>(up.begin(), up.begin() + 2), (std::vector<std::string>{"move 1", "use (3,1,2)"}));

    mover->setTargetLocation(at(1, 1), true);
    walk();
    EXPECT_EQ(walker->getPos().getDistance2d(at(1, 1)), 1);
    EXPECT_EQ(walker->getPos().z, 1);
    const std::vector<std::string> down = requests();
    ASSERT_FALSE(down.empty());
    EXPECT_EQ(down.front().substr(0, 4), "use ") << "the way down starts with the ladder";
}

TEST_F(HexCreaturePathMoverTest, AStoppedMoverKeepsItsPathUntilStarted) {
    draw({"################", "#......#########"});
    mover->setTargetLocation(at(5, 1), true);
    // Enough ticks for the path to be delivered, which reports the 1.
    serverTicks(4);
    EXPECT_EQ(scores, (std::vector<int>{1}));
    EXPECT_FALSE(mover->getPath().empty());
    EXPECT_TRUE(requests().empty()) << "a stopped mover executes nothing";

    // The same target again is no change at all.
    mover->setTargetLocation(at(5, 1), true);
    EXPECT_FALSE(mover->isWaitingForPath());
    EXPECT_EQ(scores.size(), 1u);

    mover->start();
    drain();
    EXPECT_EQ(requests(), (std::vector<std::string>{"move 1"}));
    walk();
    EXPECT_EQ(walker->getPos(), at(4, 1));
}

TEST_F(HexCreaturePathMoverTest, AReachedOrDroppedTargetReportsMinusOneAtOnce) {
    world.getCreaturePathLogger()->start();
    // The walker stands at (1,1), one step from (2,1), which already counts as reached.
    mover->setTargetLocation(at(2, 1), true);
    EXPECT_EQ(scores, (std::vector<int>{-1}));
    EXPECT_FALSE(mover->isWaitingForPath()) << "no request for a target already reached";
    mover->updatePath();
    EXPECT_EQ(scores, (std::vector<int>{-1, -1}));

    mover->setTargetLocation(at(9, 9), true);
    EXPECT_TRUE(mover->isWaitingForPath());
    // The same cell with the flag turned off is still a change: it drops the target and reports
    // -1.
    mover->setTargetLocation(at(9, 9), false);
    EXPECT_EQ(scores.back(), -1);
    const std::vector<std::string> lines = pathLog();
    EXPECT_EQ(lines, (std::vector<std::string>{"new_target_location = (2,1,1) valid = 1", "Target reached",
                                               "Target reached", "new_target_location = (9,9,1) valid = 1",
                                               "Calculating path from (1,1,1) to (9,9,1)",
                                               "new_target_location = (9,9,1) valid = 0"}));
}

TEST_F(HexCreaturePathMoverTest, AnEmptyPathIsRetriedAfterAHundredTicks) {
    world.getCreaturePathLogger()->start();
    mover->setPath({});
    EXPECT_EQ(scores, (std::vector<int>{-1}));
    EXPECT_EQ(mover->getUpdateTick(), now() + 100);
    // No search ran before this call, so the counts and cells in the line are all zero.
    EXPECT_EQ(pathLog(), (std::vector<std::string>{"Path not found - explored everything reachable, expanded 0, "
                                                   "reached 0 tiles, closest (0,0,0), last (0,0,0)"}));

    // A path whose only step is the cell the creature stands on trims to nothing.
    scores.clear();
    mover->setPath({move(1, 1)});
    EXPECT_EQ(scores, (std::vector<int>{-1}));
    EXPECT_TRUE(mover->getPath().empty());
}

TEST_F(HexCreaturePathMoverTest, BlockedStepsRecalculateThenSidestepThenGiveUp) {
    draw({"################", "#......#########"});
    HexSuperPathFinder::PathFindConfig config = mover->getPathConfig();
    config.blocked_give_up_ticks = 2000;
    mover->setPathConfig(config);
    world.getCreaturePathLogger()->start();
    mover->start();
    mover->setTargetLocation(at(6, 1), true);
    // The blocked time is counted from here, when the target was set.
    const uint32_t reset = now();

    // No server tick runs in this test, so the requested path never arrives and the calls alone
    // move the state on: first a new search, then idling with a look again ten ticks later.
    mover->handleMoveBlocked();
    EXPECT_EQ(mover->getBlockedState(), HexCreaturePathMover::RECALCULATING);
    mover->handleMoveBlocked();
    EXPECT_EQ(mover->getBlockedState(), HexCreaturePathMover::IDLING);
    EXPECT_EQ(mover->getUpdateTick(), now() + 10);

    TickHandler::getInstance()->setTick(reset + 2000);
    mover->handleMoveBlocked();
    EXPECT_FALSE(mover->isStuck()) << "2000 ticks without progress is not more than 2000";
    // The limit must be exceeded: 2000 ticks still pass, 2001 give up. With no path ever held, the
    // log can only call the closest distance unknown.
    TickHandler::getInstance()->setTick(reset + 2001);
    scores.clear();
    mover->handleMoveBlocked();
    EXPECT_TRUE(mover->isStuck());
    EXPECT_EQ(scores, (std::vector<int>{-1}));
    EXPECT_FALSE(mover->isTargetValid());
    EXPECT_EQ(mover->getUpdateTick(), 0u);
    EXPECT_EQ(mover->getBlockedState(), HexCreaturePathMover::NOT_BLOCKED);
    EXPECT_EQ(pathLog().back(), "Gave up - blocked without progress for 2001 ticks, closest unknown steps away");

    // A new target starts afresh.
    mover->setTargetLocation(at(5, 1), true);
    EXPECT_FALSE(mover->isStuck());
}

TEST_F(HexCreaturePathMoverTest, NoGiveUpWithoutALimitAndNoBlockedHandlingWhileStopped) {
    mover->setTargetLocation(at(6, 1), true);
    mover->handleMoveBlocked();
    EXPECT_EQ(mover->getBlockedState(), HexCreaturePathMover::NOT_BLOCKED) << "ignored while stopped";
    mover->start();
    // The path config is left as it came, so even 100000 ticks of being blocked do not end the
    // attempt.
    TickHandler::getInstance()->setTick(now() + 100000);
    for (int i = 0; i < 4; ++i) mover->handleMoveBlocked();
    EXPECT_FALSE(mover->isStuck());
}

TEST_F(HexCreaturePathMoverTest, ProgressNeedsThreeStepsFewerThanTheBestCount) {
    draw({"################", "#.............##", "#.............##"});
    // (steps left when blocked 50 ticks later, gives up): the walk to 8 took
    // longer than 50 ticks since the ten were counted; 7 counts as progress.
    // Each case walks a creature of its own along a row of its own.
    const std::vector<std::pair<size_t, bool>> cases = {{8, true}, {7, false}};
    for (int row = 1; row <= 2; ++row) {
        // With ten steps counted at first, 8 left is only two fewer, so the old count keeps its
        // time and the steps walked plus 50 ticks exceed the limit. 7 left is three fewer, which
        // restarts the time, and exactly 50 ticks later is not yet too long.
        const auto [left, givesUp] = cases[row - 1];
        const uint64_t id = WALKER + static_cast<uint64_t>(row);
        addCreature(id, at(1, row));
        HexCreaturePathMover progressMover(&world);
        progressMover.initialize(id, [](unsigned long long, int) {});
        HexSuperPathFinder::PathFindConfig config = progressMover.getPathConfig();
        config.blocked_give_up_ticks = 50;
        progressMover.setPathConfig(config);
        progressMover.start();
        Steps ten;
        // Steps are stored last first: the mover takes them from the back, so column 2 is pushed
        // last and walked first.
        for (int q = 11; q >= 2; --q) ten.push_back(move(q, row));
        progressMover.setPath(ten);
        while (progressMover.getPath().size() > left) serverTick();
        // Jumping the clock lets time pass without running ticks, so no further step is taken.
        TickHandler::getInstance()->setTick(now() + 50);
        progressMover.handleMoveBlocked();
        EXPECT_EQ(progressMover.isStuck(), givesUp) << left << " steps left";
    }
}

TEST_F(HexCreaturePathMoverTest, BlockedByACreatureInAPocketItReChecksEveryTenTicksWithoutStepping) {
    // Walls all round but east, where another creature stands.
    draw({"################", "#......#########"});
    addCreature(3002, at(2, 1));
    mover->setTargetLocation(at(6, 1), true);
    mover->start();
    serverTicks(30);
    ASSERT_EQ(mover->getBlockedState(), HexCreaturePathMover::IDLING);
    EXPECT_EQ(requests(), (std::vector<std::string>{"move 1", "move 1"})) << "the first try and the one after the new path";
    for (int i = 0; i < 5; ++i) {
        const uint32_t next = mover->getUpdateTick();
        // The difference below is unsigned; an update tick already past would wrap into a huge
        // number of ticks.
        ASSERT_GT(next, now());
        ASSERT_LE(next, now() + 10);
        serverTicks(next - now());
        EXPECT_EQ(mover->getUpdateTick(), now() + 10) << "no free direction counts as one more blocked step";
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(HexCreaturePathMoverTest, DestroyedMoverCancelsItsSearch) {
    draw({"################", "#......#########"});
    mover->start();
    mover->setTargetLocation(at(6, 1), true);
    ASSERT_TRUE(mover->isWaitingForPath());
    // Cleared so that only a score delivered after the destruction could fill the list.
    scores.clear();
    mover.reset();
    serverTicks(4); // a delivery to the destroyed mover would crash or record
    EXPECT_TRUE(scores.empty());
}

TEST_F(HexCreaturePathMoverTest, ItemStepsDragTileItemsAsideAndRopeStepsNeedARope) {
    putItem(601, at(2, 1), 0, static_cast<int32_t>(ITEM_TILE_TYPE));
    putItem(602, at(2, 1), 0, 0); // stands for no tile: never moved
    mover->start();
    // The item step stands at the back and so runs first; the move into the cell waits behind it.
    mover->setPath({move(2, 1), {Finder::MOVE_ITEMS, at(2, 1)}});
    drain();
    // The raw events are read instead of requests(), whose text for a drag leaves out the item and
    // where it goes.
    const std::vector<Recorded> drags = recorder->take();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].event->getValue<uint64_t>(E::ITEM_ID), 601u);
    EXPECT_EQ(drags[0].event->getValue<HexCoord>(E::POS), at(2, 1));
    const HexCoord target = drags[0].event->getValue<HexCoord>(E::TARGET_POS);
    EXPECT_NE(target, walker->getPos());
    EXPECT_FALSE(target.q == 2 && target.r == 1) << "never into the column being cleared";
    // Only the item step is used up; the mover waits ten ticks before it goes on to the move.
    EXPECT_EQ(mover->getPath(), (Steps{move(2, 1)}));
    EXPECT_EQ(mover->getUpdateTick(), now() + 10);

    // Without a rope ability a rope step clears the path and posts nothing.
    mover->setPath({move(3, 1), {Finder::USE_ROPE, at(2, 1)}});
    drain();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(mover->getPath().empty());
}
