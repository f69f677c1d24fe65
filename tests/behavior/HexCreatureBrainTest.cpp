/*
 * Checks how a brain picks one behaviour by score and runs it, using probe behaviours whose starts
 * and stops go into one shared log. A test adds probes, starts the brain, reports new scores and
 * then reads the log, the current behaviour and the scores passed up to the owner. Starting the
 * brain, or adding to a running one, decides at once, while a reported score waits for the next
 * tick, so nextTick() must come between a report and its expected effect. Later tests cover
 * stopping, path logging, start and stop requests sent as events, destruction, and the sprite by
 * which a creature is judged.
 */
#include "behavior/HexCreatureBrain.h"

#include "BrainTestSupport.h"
#include "behavior/HexCreaturePathLogger.h"
#include "creatures/HexCreatureMasterManager.h"
#include "graphics/CustomizedSpriteHandler.h"

#include <set>

using namespace brain_test;

namespace {

class HexCreatureBrainTest : public BrainWorldTest {
protected:
    void SetUp() override {
        BrainWorldTest::SetUp();
        brain.setCreature(CREATURE);
        brain.setScoreCallback([this](int score) { upward.push_back(score); });
    }

    // The raw pointer is taken before the move because the brain owns the probe afterwards. It
    // stays usable for reports as long as the brain keeps the behaviour.
    ProbeBehavior* add(const std::string& name, int score) {
        auto made = probe(name, score);
        ProbeBehavior* raw = made.get();
        brain.addBehavior(std::move(made));
        return raw;
    }

    HexCreatureBrain brain{&world};
    std::vector<int> upward; // the brain's reports to its owner
};

} // namespace

// Order of addition is the priority: "low" is passed over because 0 is not positive, then "first"
// wins with 1 and the 50 of "second" is not weighed against it.
TEST_F(HexCreatureBrainTest, RunsTheFirstPositiveBehaviourWhateverTheSizeOfLaterScores) {
    add("low", 0);
    ProbeBehavior* first = add("first", 1);
    add("second", 50);
    brain.startBrain();
    EXPECT_EQ(log, (std::vector<std::string>{"start first"}));
    EXPECT_EQ(brain.getCurrentBehavior(), first);
    EXPECT_EQ(brain.getCurrentScore(), 1);
    EXPECT_EQ(upward.back(), 1);
}

TEST_F(HexCreatureBrainTest, WithNothingPositiveItRunsNothingAndScoresMinusOne) {
    brain.startBrain();
    EXPECT_EQ(upward, (std::vector<int>{-1}));  // a brain without behaviours decides only when started
    add("a", 0);
    add("b", -3);
    EXPECT_EQ(brain.getCurrentScore(), -1);
    EXPECT_EQ(upward, (std::vector<int>{-1, -1, -1}));  // each addition decides at once
    EXPECT_TRUE(log.empty());
    // With nothing running, the current behaviour is a plain base object and not null, so its name
    // can be read without a check. Its id reads as 0, which is how other tests recognise "none".
    EXPECT_EQ(brain.getCurrentBehavior()->getName(), "HexBehavior");
}

TEST_F(HexCreatureBrainTest, ReportsOfOneTickAreDecidedOnceAtTheNextTick) {
    ProbeBehavior* a = add("a", 0);
    ProbeBehavior* b = add("b", 0);
    brain.startBrain();
    // Drops the scores sent up by the additions and the start, so that the counts below cover tick
    // decisions only.
    upward.clear();

    a->report(1);
    b->report(1);
    a->report(1);  // three reports, one unchanged
    // Handles the queued events without moving the tick on, which shows that the decision waits
    // for the tick itself and not just for the event queue.
    drain();
    EXPECT_TRUE(log.empty()) << "reports never switch at once";
    nextTick();
    // Both stand at 1 now, and "a" wins the tie because it was added first.
    EXPECT_EQ(log, (std::vector<std::string>{"start a"}));
    EXPECT_EQ(upward, (std::vector<int>{1})) << "one decision for the tick";

    // An unchanged score still costs one decision.
    a->report(1);
    nextTick();
    EXPECT_EQ(upward, (std::vector<int>{1, 1}));
    // A tick with no report before it brings no decision, so the count stays at two.
    nextTick();
    EXPECT_EQ(upward.size(), 2u);
}

TEST_F(HexCreatureBrainTest, SwitchingStopsTheOldBehaviourBeforeStartingTheNew) {
    ProbeBehavior* a = add("a", 0);
    ProbeBehavior* b = add("b", 1);
    brain.startBrain();
    // A report made inside start() waits for the next tick like any other.
    a->onStart = [&] { b->report(-1); };
    // Trace: "b" runs with 1 until "a", earlier in the order, reports 5. The next tick stops "b"
    // and starts "a", whose start makes "b" report -1. The tick after that decides again and
    // leaves "a" running without a second start.
    a->report(5);
    nextTick();
    EXPECT_EQ(log, (std::vector<std::string>{"start b", "stop b", "start a"}));
    EXPECT_EQ(brain.getCurrentBehavior(), a);
    nextTick();
    EXPECT_EQ(brain.getCurrentBehavior(), a);
    // Now "a" has 0 and "b" has -1, so nothing is positive: "a" is stopped, the current id falls
    // back to 0 and the score to -1.
    a->report(0);
    nextTick();
    EXPECT_EQ(log.back(), "stop a");
    EXPECT_EQ(brain.getCurrentBehaviorId(), 0u);
    EXPECT_EQ(brain.getCurrentScore(), -1);
}

TEST_F(HexCreatureBrainTest, AReportDuringInitializeIsDecidedNextTickOnTheScoreReadAfterIt) {
    brain.startBrain();
    // Built by hand instead of through add(), because the early report has to be set up before
    // addBehavior() initializes the probe.
    auto made = probe("eager", 0);
    made->reportDuringInitialize = 4;
    ProbeBehavior* eager = made.get();
    brain.addBehavior(std::move(made));
    // The 4 reported during initialization is replaced by the 0 that getScore() returns
    // afterwards. The pending decision therefore finds nothing positive, so a behaviour's
    // getScore() has to agree with whatever it reports that early.
    EXPECT_EQ(brain.getAllBehaviorScores().at(eager->getId()), 0);
    nextTick();
    EXPECT_TRUE(log.empty()) << "the stored score is the one getScore gave";
}

TEST_F(HexCreatureBrainTest, EveryReportLandsOnItsOwnBehaviourAmongMany) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
    std::vector<ProbeBehavior*> probes;
    for (const std::string& name : names) probes.push_back(add(name, 0));
    brain.startBrain();
    struct Step {
        std::size_t reporter;
        int score;
        const char* running; // after the next tick's decision; "" none
    };
    // Scores carry over from step to step. After {3, 2} and {1, 5} "b" outranks "d"; {1, -1} hands
    // back to "d", whose 2 is still stored; {5, 7} changes nothing because "f" comes after "d";
    // {3, 0} finally lets "f" run. The last step leaves no positive score.
    const Step steps[] = {
        {3, 2, "d"}, {1, 5, "b"}, {1, -1, "d"}, {5, 7, "d"}, {3, 0, "f"}, {0, 1, "a"}, {0, 0, "f"}, {5, -2, ""},
    };
    std::vector<int> expected(names.size(), 0);
    for (const Step& step : steps) {
        probes[step.reporter]->report(step.score);
        expected[step.reporter] = step.score;
        nextTick();
        // The id is tested first because the name alone would give "HexBehavior" when nothing
        // runs, not the empty string used in the table.
        const std::string running = brain.getCurrentBehaviorId() == 0 ? "" : brain.getCurrentBehavior()->getName();
        EXPECT_EQ(running, step.running) << "after " << names[step.reporter] << " reported " << step.score;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            // Every score is compared after every step, so a report stored under the wrong id
            // shows up even when the running behaviour happens to be right.
            EXPECT_EQ(brain.getAllBehaviorScores().at(probes[i]->getId()), expected[i]) << names[i];
        }
    }
    EXPECT_EQ(brain.getAllBehaviorScores().size(), names.size());
}

TEST_F(HexCreatureBrainTest, AStoppedBrainKeepsScoringButStartsNothing) {
    ProbeBehavior* a = add("a", 1);
    add("b", 0);
    brain.startBrain();
    brain.stopBrain();
    // "b" gets a stop although it never started, so a behaviour's stop() has to cope with having
    // no start before it.
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "stop a", "stop b"})) << "every behaviour is stopped";
    EXPECT_TRUE(brain.isStopped());
    EXPECT_EQ(brain.getCurrentBehavior()->getName(), "HexBehavior");
    log.clear();
    upward.clear();

    a->report(9);
    nextTick();
    EXPECT_TRUE(log.empty());
    // The new score is still decided on and passed to the owner while stopped. The current score
    // is then 9 although no behaviour is running, so a positive score does not prove that
    // something runs.
    EXPECT_EQ(upward, (std::vector<int>{9}));
    EXPECT_EQ(brain.getCurrentScore(), 9);

    // Starting runs the best behaviour in the same call, the one that ran before included.
    brain.startBrain();
    EXPECT_EQ(log, (std::vector<std::string>{"start a"}));

    log.clear();
    brain.stopBrain();
    // A second stop is not filtered out: each call stops all behaviours again, so stop() must also
    // bear being repeated.
    brain.stopBrain();
    EXPECT_EQ(log, (std::vector<std::string>{"stop a", "stop b", "stop a", "stop b"}));
}

TEST_F(HexCreatureBrainTest, SwitchesAreLoggedOnlyWhileThePathLoggerRuns) {
    HexCreaturePathLogger* logger = world.getCreaturePathLogger();
    ASSERT_NE(logger, nullptr);
    ProbeBehavior* a = add("BehaviorIdle", 1);
    brain.startBrain();
    EXPECT_TRUE(logger->getCreatureLog(CREATURE).empty());

    // Stopped while the logger is still off, so this stop leaves no entry and the first logged
    // switch begins from "none".
    brain.stopBrain();
    logger->start();
    brain.startBrain();
    a->report(0);
    nextTick();
    const auto& entries = logger->getCreatureLog(CREATURE);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].info, "Brain: none -> BehaviorIdle");
    // Entries written by the brain carry mover id 0.
    EXPECT_EQ(entries[0].mover_id, 0u);
    EXPECT_EQ(entries[1].info, "Brain: BehaviorIdle -> none");
    EXPECT_EQ(entries[1].tick, static_cast<int32_t>(now()));
}

TEST_F(HexCreatureBrainTest, AMainBrainObeysTheRequestsOfItsOwnCreatureOnly) {
    // The start and stop requests below reach the brain as events. They take effect as soon as the
    // queue is drained, with no tick needed.
    brain.setAsMainBrain();
    add("a", 1);
    EventHandler::addEvent(HexEvent::makeCreatureBrainStartRequestEvent(CREATURE + 1));
    drain();
    EXPECT_TRUE(log.empty());
    EventHandler::addEvent(HexEvent::makeCreatureBrainStartRequestEvent(CREATURE));
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"start a"}));
    EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(CREATURE));
    drain();
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "stop a"}));
    EXPECT_TRUE(brain.isStopped());
}

TEST_F(HexCreatureBrainTest, DestroyingABrainCancelsItsPendingDecisionAndStopsNothing) {
    // Held by pointer so that it can be destroyed in the middle of the test, between the report
    // and the tick that would decide on it.
    auto inner = std::make_unique<HexCreatureBrain>(&world);
    inner->setCreature(CREATURE);
    auto made = probe("a", 0);
    ProbeBehavior* a = made.get();
    inner->addBehavior(std::move(made));
    inner->startBrain();
    a->report(1);
    // The probe goes with its brain, so "a" must not be used from here on. The tick below would
    // reach a destroyed brain if the decision were still pending.
    inner.reset();
    nextTick();
    EXPECT_TRUE(log.empty());
}

// The base accepts stop before start and a repeated start, scores 0 and so is never chosen, and
// has creature id 0 until one is set.
TEST_F(HexCreatureBrainTest, BehavioursTakeDistinctIdsAndTheBaseDoesNothing) {
    HexBehavior plain(&world);
    HexBehavior other(&world);
    EXPECT_NE(plain.getId(), other.getId());
    EXPECT_EQ(plain.getName(), "HexBehavior");
    EXPECT_EQ(plain.getScore(), 0);
    EXPECT_EQ(plain.getDebugDetail(), "");
    plain.stop();
    plain.start();
    plain.start();
    EXPECT_EQ(plain.getCreatureId(), 0u);
}

TEST_F(HexCreatureBrainTest, CreaturesAreJudgedByTheBaseSpriteOfTheirTopMaster) {
    constexpr uint64_t MASTER = CREATURE + 1, OTHER = CREATURE + 2;
    world.addCreature(std::make_unique<HexCreature>(MASTER));
    world.addCreature(std::make_unique<HexCreature>(OTHER));
    world.getCreature(CREATURE)->setProperty(HexCreature::GRAPHICS_ID, 11, HexCreature::EFFECTIVE_PROPERTIES);
    world.getCreature(MASTER)->setProperty(HexCreature::GRAPHICS_ID, 5000, HexCreature::EFFECTIVE_PROPERTIES);
    // Sprite 5000 is registered as a recolouring of 22, so a creature wearing it is listed under
    // 22.
    world.getCustomizedSpriteHandler()->addCustomSpriteDefinition(5000, 22, {});
    drain();
    HexBehavior behavior(&world);
    EXPECT_EQ(behavior.getListedAppearance(CREATURE), std::optional<uint64_t>(11));
    EXPECT_EQ(behavior.getListedAppearance(MASTER), std::optional<uint64_t>(22)) << "recoloured: the sprite it recolours";

    const HexCreatureMasterManager::ManaCosts noCosts{};
    HexCreatureMasterManager* masters = world.getControlCreatureManager();
    // The master comes first and the follower second. CREATURE keeps its own sprite 11 but is now
    // judged by its master's 5000, which resolves to 22.
    masters->restoreEnslavement(MASTER, CREATURE, 0, noCosts, 0);
    EXPECT_EQ(behavior.getListedAppearance(CREATURE), std::optional<uint64_t>(22)) << "a follower looks like its master";
    masters->restoreEnslavement(CREATURE, OTHER, 0, noCosts, 0);
    // Closes the circle: CREATURE follows MASTER, MASTER follows OTHER and OTHER follows CREATURE.
    // No top master exists, so the lookup must end without a value instead of looping, and the
    // list check then answers false.
    masters->restoreEnslavement(OTHER, MASTER, 0, noCosts, 0);
    EXPECT_EQ(behavior.getListedAppearance(CREATURE), std::nullopt) << "master links in a circle";
    EXPECT_FALSE(behavior.isOnCreatureList(CREATURE, 1));
    drain();
}
