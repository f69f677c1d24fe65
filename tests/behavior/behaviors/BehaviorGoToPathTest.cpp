/*
 * Tests how a path behaviour and its mover pass scores to each other, using a small subclass that
 * aims at a cell the test chooses. Scores reported by the mover lead to an updateState at the next
 * tick, and updateState claims the mover's score, which reaches the callback when it differs from
 * the last one. The subclass logs the tick of each update, so the tests can tell an immediate
 * decision from a deferred one.
 */
#include "behavior/behaviors/BehaviorGoToPath.h"

#include "behavior/HexCreaturePathMover.h"
#include "behavior/MoverTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace mover_test;

namespace {

// Pursues the cell the test sets and claims the mover's score.
class GoToCell : public BehaviorGoToPath {
public:
    explicit GoToCell(HexWorld* world) : BehaviorGoToPath(world) {}
    void updateState() override {
        ticks.push_back(TickHandler::getInstance()->getTick());
        // The target goes to the mover before the score is read, so that the claimed score answers
        // for the present target.
        getPathMover()->setTargetLocation(target, valid);
        updateScore(getMoverScore());
    }
    HexCoord target;
    bool valid = false;
    std::vector<uint32_t> ticks; // of every updateState
};

class BehaviorGoToPathTest : public MoverTest {
protected:
    void SetUp() override {
        MoverTest::SetUp();
        behavior = std::make_unique<GoToCell>(&world);
        // The callback reads the id through the member, so the behaviour must already be stored
        // there when initialize runs.
        behavior->initialize(WALKER, [this](unsigned long long id, int score) {
            EXPECT_EQ(id, behavior->getId());
            reports.push_back(score);
        });
    }
    void TearDown() override {
        // The behaviour holds a pointer to the fixture's world and therefore goes before the base
        // class tears down.
        behavior.reset();
        MoverTest::TearDown();
    }
    std::unique_ptr<GoToCell> behavior;
    std::vector<int> reports;
};

} // namespace

TEST_F(BehaviorGoToPathTest, MoverReportsOfOneTickGiveOneUpdateAtTheNext) {
    HexCreaturePathMover* mover = behavior->getPathMover();
    mover->updateScore(1);
    mover->updateScore(-1);
    mover->updateScore(1);
    EXPECT_TRUE(behavior->ticks.empty());
    const uint32_t reported = now();
    serverTicks(3);
    EXPECT_EQ(behavior->ticks, (std::vector<uint32_t>{reported + 1}));
    EXPECT_EQ(reports, (std::vector<int>{1})) << "the behaviour claims the mover's last score";
}

TEST_F(BehaviorGoToPathTest, StartDecidesAtOnceAndAnUnchangedScoreIsNotReported) {
    behavior->start();
    EXPECT_EQ(behavior->ticks, (std::vector<uint32_t>{now()}));
    EXPECT_TRUE(reports.empty()) << "-1 is the score it starts with";
    // start reported -1 (no target): one more update at the next tick, which settles.
    serverTicks(3);
    // One update came from start and one from the tick after it; the two further ticks add none.
    EXPECT_EQ(behavior->ticks.size(), 2u);
    behavior->updateScore(-1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BehaviorGoToPathTest, WalksToItsTargetAndFallsBackWhenThere) {
    draw({"################", "#...D...########"});
    behavior->target = at(7, 1);
    behavior->valid = true;
    behavior->start();
    // Ends at the first -1 or after 1500 ticks, so a walk that never finishes fails the checks
    // below instead of hanging.
    for (int i = 0; i < 1500 && (reports.empty() || reports.back() != -1); ++i) serverTick();
    EXPECT_EQ(walker->getPos(), at(6, 1));
    EXPECT_EQ(reports, (std::vector<int>{1, -1}));
    EXPECT_EQ(behavior->getScore(), -1);
    behavior->stop();
    EXPECT_FALSE(behavior->isRunning());
}
