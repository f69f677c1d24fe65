#include "behavior/behaviors/BehaviorSubBrain.h"

#include "BrainTestSupport.h"
#include "behavior/HexCreatureBrain.h"

using namespace brain_test;

namespace {

// An owning brain whose one behaviour is a sub-brain over a probe condition,
// with a then-brain and (optionally) an else brain of one probe each.
class BehaviorSubBrainTest : public BrainWorldTest {
protected:
    std::unique_ptr<HexCreatureBrain> innerBrain(const std::string& probeName, int score, ProbeBehavior** made) {
        auto brain = std::make_unique<HexCreatureBrain>(&world);
        brain->setCreature(CREATURE);
        auto behavior = probe(probeName, score);
        *made = behavior.get();
        brain->addBehavior(std::move(behavior));
        return brain;
    }

    // Builds the sub-brain into the owning brain; the owner is not started.
    void build(int conditionScore, bool withElse, int thenScore = 1, int elseScore = 1) {
        auto condition = probe("condition", conditionScore);
        cond = condition.get();
        auto thenBrain = innerBrain("then", thenScore, &thenProbe);
        std::unique_ptr<HexCreatureBrain> elseBrain;
        if (withElse) {
            elseBrain = innerBrain("else", elseScore, &elseProbe);
        }
        auto made = std::make_unique<BehaviorSubBrain>(&world, std::move(condition), std::move(thenBrain),
                                                       std::move(elseBrain), "guard");
        sub = made.get();
        owner.setCreature(CREATURE);
        owner.addBehavior(std::move(made));
    }

    HexCreatureBrain owner{&world};
    BehaviorSubBrain* sub = nullptr;
    ProbeBehavior* cond = nullptr;
    ProbeBehavior* thenProbe = nullptr;
    ProbeBehavior* elseProbe = nullptr;
};

} // namespace

TEST_F(BehaviorSubBrainTest, EachLevelOfNestingAddsOneTick) {
    build(1, false, 0);
    owner.startBrain();
    EXPECT_TRUE(log.empty());
    const uint32_t t = now();
    thenProbe->report(1);
    nextTick();  // t + 1: the inner brain decides and reports upward
    EXPECT_EQ(sub->getScore(), 1);
    EXPECT_TRUE(log.empty());
    nextTick();  // t + 2: the owning brain runs the sub-brain, which starts its inner brain
    EXPECT_EQ(now(), t + 2);
    EXPECT_EQ(log, (std::vector<std::string>{"start then"}));
    EXPECT_EQ(owner.getCurrentBehavior(), sub);
    EXPECT_EQ(owner.getCurrentScore(), 1);
}

TEST_F(BehaviorSubBrainTest, TwoLevelsDelayTheOutermostDecisionByTwoTicks) {
    ProbeBehavior* deepest = nullptr;
    auto middle = std::make_unique<HexCreatureBrain>(&world);
    middle->setCreature(CREATURE);
    middle->addBehavior(std::make_unique<BehaviorSubBrain>(&world, probe("c1", 1), innerBrain("deep", 0, &deepest),
                                                           nullptr, "inner"));
    owner.setCreature(CREATURE);
    owner.addBehavior(std::make_unique<BehaviorSubBrain>(&world, probe("c2", 1), std::move(middle), nullptr, "outer"));
    owner.startBrain();
    deepest->report(3);
    runTicks(2);
    EXPECT_TRUE(log.empty());
    nextTick();
    EXPECT_EQ(log, (std::vector<std::string>{"start deep"}));
    EXPECT_EQ(owner.getCurrentScore(), 3);
}

TEST_F(BehaviorSubBrainTest, AConditionThatTurnsSwapsTheRunningInnerBrainsAtOnce) {
    build(1, true);
    owner.startBrain();
    sub->start();  // not yet chosen: the inner brains have not reported; start by hand as the owner would
    EXPECT_EQ(log, (std::vector<std::string>{"start then"}));
    log.clear();
    cond->report(-1);
    EXPECT_EQ(log, (std::vector<std::string>{"stop then", "start else"}));
    EXPECT_EQ(sub->getSubBrain()->isStopped(), true) << "getSubBrain is the then-brain even while the else brain runs";
    EXPECT_EQ(sub->getElseBrain()->isStopped(), false);

    // 0 is still not positive: nothing is swapped.
    log.clear();
    cond->report(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(BehaviorSubBrainTest, ScoresFollowTheSelectedBrainAndAreReportedUpward) {
    build(1, false, 5);
    nextTick();
    EXPECT_EQ(sub->getScore(), -1) << "the inner brain reports through its decisions only";
    thenProbe->report(5);
    nextTick();
    EXPECT_EQ(sub->getScore(), 5);
    EXPECT_EQ(owner.getAllBehaviorScores().at(sub->getId()), 5);
    // Without an else brain a false condition scores -1, reported at once.
    cond->report(-1);
    EXPECT_EQ(sub->getScore(), -1);
    EXPECT_EQ(owner.getAllBehaviorScores().at(sub->getId()), -1);
    // While not running a condition change starts and stops nothing.
    cond->report(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(owner.getAllBehaviorScores().at(sub->getId()), 5);
}

TEST_F(BehaviorSubBrainTest, StoppingReadsAsWantingToRunUntilTheInnerBrainReports) {
    build(-1, true, -1, -1);
    nextTick();
    EXPECT_EQ(sub->getScore(), -1);
    sub->start();
    sub->stop();
    EXPECT_EQ(sub->getScore(), 1) << "the else brain exists";
    EXPECT_EQ(log, (std::vector<std::string>{"stop else"}));
    EXPECT_TRUE(sub->getElseBrain()->isStopped());
}

TEST_F(BehaviorSubBrainTest, ANameOfItsThenBrainAndNoStartWithoutASelectedBrain) {
    build(-1, false);
    EXPECT_EQ(sub->getName(), "BehaviorSubBrain_guard");
    sub->start();
    EXPECT_TRUE(log.empty());
    sub->stop();
    EXPECT_EQ(sub->getScore(), -1) << "no else brain: still nothing to stand for";
}
