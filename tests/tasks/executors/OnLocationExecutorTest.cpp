/*
 * Drives a small executor that walks to a tile, acts there a set number of times and then reports,
 * so that the walking, waiting and reporting of the base class can be checked tick by tick. The
 * fixture draws a one-row corridor, registers a tile task in it and builds the executor unstarted;
 * results come back through a callback into `reports`. In a normal run `start` makes the first
 * update, the walk's end leads to the next, and after that an action asks for its own successor.
 * Other tests set `scripted`, call `scheduleUpdate`, `stop` or `endPath` by hand, and read the
 * recorded ticks and the debug text.
 */
#include "tasks/executors/OnLocationExecutor.h"

#include "behavior/HexCreatureMover.h"
#include "behavior/MoverTestSupport.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexUseTileTask.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace mover_test;

namespace {

// Walks to its task's tile, then acts there once every update until it has
// acted `actions` times, and reports in the update after the last action.
class WalkAndActExecutor : public OnLocationExecutor {
public:
    WalkAndActExecutor(uint64_t taskId, uint64_t creatureId, HexWorld* world, ResultCallback callback, int actions)
        : OnLocationExecutor(taskId, creatureId, 0, world, std::move(callback)), actionsLeft(actions) {}

    // The order of the checks sets the timing: a finished task is reported before anything else is
    // tried, and a missing reach is handled before acting. With three actions and the first at
    // tick 100, actions fall at 100, 110 and 120, and the report at 130.
    void updateState() override {
        updates.push_back(TickHandler::getInstance()->getTick());
        if (scripted) {
            return;
        }
        // No update is scheduled on this path, so the executor falls silent after its one report.
        if (taskFinished) {
            resultCallback(taskId, taskResult);
            return;
        }
        // Both dereferences need a task that the manager still holds and that has a place; the
        // tile task from `SetUp` meets this.
        const HexCoord place = *world->getTaskManager()->getTask(taskId)->getTaskPos();
        if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(world->getCreature(creatureId), place,
                                                                          world->getTerrain())) {
            // Nothing is scheduled while walking. The next update comes from the end of the walk,
            // through `endPath(true)`.
            mover->setTargetPos(place);
            return;
        }
        actionTicks.push_back(TickHandler::getInstance()->getTick());
        // Decrements before comparing, so `actions` must be at least 1; a start value of 0 would
        // go to -1 and not finish.
        if (--actionsLeft == 0) {
            taskFinished = true;
            taskResult = TASK_COMPLETED;
        }
        // Also needed after the last action, because the report is made by the update that follows
        // it.
        scheduleUpdate(UPDATE_DELAY);
    }
    // The event is only queued and reaches listeners when the queue is drained, while the callback
    // reports the failure before this method returns.
    void abortTask() override {
        ++aborts;
        EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(taskId));
        resultCallback(taskId, TASK_FAILED);
    }

    bool scripted = false; // updateState only records its tick
    int actionsLeft;
    int aborts = 0;
    std::vector<uint32_t> updates;
    std::vector<uint32_t> actionTicks;
};

class OnLocationExecutorTest : public MoverTest {
protected:
    void SetUp() override {
        MoverTest::SetUp();
        // The middle row is open from column 1 to 14. The task lies at column 9, far enough from
        // the walker's start at column 1 to force a real walk.
        draw({"################", "#..............#", "################"});
        task = world.getTaskManager()->addTask(std::make_unique<HexUseTileTask>(0, 0, at(9, 1), &world));
        drain();
    }
    void TearDown() override {
        // The executor holds a pointer to the world, so it goes before the base fixture is taken
        // down.
        executor.reset();
        MoverTest::TearDown();
    }
    // Builds without starting, so a test can set `scripted` or call the executor while it is still
    // idle. The callback captures the fixture, which must therefore outlive the executor.
    void build(int actions) {
        executor = std::make_unique<WalkAndActExecutor>(
            task, WALKER, &world,
            [this](uint64_t id, TaskExecutor::TaskResult result) { reports.push_back({id, result, now()}); },
            actions);
    }
    std::vector<std::string> debugLines() const {
        std::vector<std::string> lines;
        std::string text = executor->getDebugDetail();
        // A line counts only if a newline ends it: "a\nb\n" gives two lines, "a\nb" gives just the
        // first.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    struct Report {
        uint64_t taskId;
        TaskExecutor::TaskResult result;
        uint32_t tick;
        bool operator==(const Report&) const = default;
    };
    uint64_t task = 0;
    std::unique_ptr<WalkAndActExecutor> executor;
    std::vector<Report> reports;
};

} // namespace

TEST_F(OnLocationExecutorTest, WalksToThePlaceThenActsEveryTenTicksAndReportsOnce) {
    build(3);
    const uint32_t started = now();
    executor->start();
    // The first update runs inside `start`, in the same tick.
    EXPECT_EQ(executor->updates, std::vector<uint32_t>{started});
    // The bound of 3000 ticks turns a missing report into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 3000 && reports.empty(); ++i) {
        serverTick();
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].taskId, task);
    EXPECT_EQ(reports[0].result, TaskExecutor::TASK_COMPLETED);
    // Being next to the tile is enough; the walker need not stand on it.
    EXPECT_LE(walker->getPos().getDistance2d(at(9, 1)), 1);

    // The first action comes 10 ticks after the walk ended, then one every
    // 10 ticks; the report in the update after the last one.
    ASSERT_EQ(executor->actionTicks.size(), 3u);
    const std::vector<std::string> lines = debugLines();
    EXPECT_EQ(executor->actionTicks[1] - executor->actionTicks[0], 10u);
    EXPECT_EQ(executor->actionTicks[2] - executor->actionTicks[1], 10u);
    EXPECT_EQ(reports[0].tick - executor->actionTicks[2], 10u);
    EXPECT_EQ(lines[0], "WalkAndActExecutor");
    EXPECT_EQ(lines[1], "task: " + std::to_string(task) + " " + world.getTaskManager()->getTask(task)->getDescription());
    EXPECT_EQ(lines[7].rfind("end path: ", 0), 0u);
    EXPECT_NE(lines[7].find("target reached: 1"), std::string::npos);

    // A hundred ticks are ten update intervals, room enough for a second report to show up.
    serverTicks(100);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(OnLocationExecutorTest, OneUpdateIsPendingAtATime) {
    build(1);
    executor->scripted = true;
    executor->start();
    const uint32_t first = now();
    // The first request wins: the update stays due at +10, and the later call for +100 is skipped,
    // not queued behind it. Running 200 ticks would reveal it.
    executor->scheduleUpdate(10);
    executor->scheduleUpdate(100);
    // An arrival while an update is pending makes no second one.
    executor->endPath(true);
    serverTicks(200);
    EXPECT_EQ(executor->updates, (std::vector<uint32_t>{first, first + 10}));
    EXPECT_NE(debugLines()[6].find(tickToDebugStr(first)), std::string::npos) << debugLines()[6];
}

TEST_F(OnLocationExecutorTest, AnUpdateDueWhileStoppedIsDroppedAndTheNextStartRunsIt) {
    build(1);
    executor->scripted = true;
    executor->start();
    const uint32_t first = now();
    executor->scheduleUpdate(10);
    executor->stop();
    // The update falls due at +10 while the executor is stopped and is lost. `start` then updates
    // at once, at +12, and does not wait for a new schedule.
    serverTicks(12);
    EXPECT_EQ(executor->updates, std::vector<uint32_t>{first});
    executor->start();
    EXPECT_EQ(executor->updates, (std::vector<uint32_t>{first, first + 12}));
    EXPECT_EQ(debugLines()[5], "last update: " + tickToDebugStr(first + 12) +
                                   " dropped while inactive: " + tickToDebugStr(first + 10));
}

TEST_F(OnLocationExecutorTest, AFailedWalkAbortsAtOnceEvenWhileStopped) {
    build(1);
    EventRecorder requests({HexEvent::TASK_ABORT_REQUEST_EVENT});
    // The executor was not started, so the abort cannot depend on it being active.
    executor->endPath(false);
    EXPECT_EQ(executor->aborts, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, TaskExecutor::TASK_FAILED);
    drain();
    const std::vector<Recorded> sent = requests.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(HexEvent::TASK_ID), task);
}

TEST_F(OnLocationExecutorTest, AFreshExecutorShowsItsIdleStateAndTheMoverReachesAsHighAsTheCreature) {
    build(1);
    const std::vector<std::string> lines = debugLines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[2], "active: 0");
    EXPECT_EQ(lines[3], "task finished: 0 result: TASK_ONGOING");
    EXPECT_EQ(lines[4], "tick update held: 0 scheduled: never");
    EXPECT_EQ(lines[5], "last update: never dropped while inactive: never");
    EXPECT_EQ(lines[6], "schedule skipped (update already held): never");
    EXPECT_EQ(lines[7], "end path: never target reached: 0");
    EXPECT_TRUE(executor->getDebugDetail().ends_with(executor->getMover()->getDebugDetail()));
}

TEST_F(OnLocationExecutorTest, AnExecutorDestroyedMidWalkLeavesNothingBehind) {
    build(1);
    executor->start();
    serverTicks(150);
    // Proves that the walk had really begun before the executor is destroyed.
    ASSERT_NE(walker->getPos(), at(1, 1));
    executor.reset();
    // Gives leftover updates or walk events time to arrive after the executor is gone.
    serverTicks(400);
    EXPECT_TRUE(reports.empty());
}
