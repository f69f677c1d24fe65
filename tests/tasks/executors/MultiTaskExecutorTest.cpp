// The multi-task executor: subtasks run in order, each finished one tick
// after its report; an independent multi task completes whatever its steps
// did, a dependent one fails as a whole at its first failed step.
#include "ExecutorWorldFixture.h"

#include "tasks/executors/MultiTaskExecutor.h"
#include "tasks/task_types/HexDropItemsTask.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexUseTileTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using executor_world::CITY;
using executor_world::ExecutorWorldTest;
using E = HexEvent;
using R = TaskExecutor;

class MultiTaskExecutorTest : public ExecutorWorldTest {
protected:
    // A multi task of the subtasks, handed to the task manager.
    uint64_t addMulti(const std::vector<uint64_t>& subtasks, bool independent) {
        auto multi = std::make_unique<HexMultiTask>(0, CITY, &world, independent);
        for (uint64_t subtask : subtasks) multi->addTask(subtask);
        return add(std::move(multi));
    }
    // Completes 10 ticks after it is started (the worker stands beside the tile).
    uint64_t addUseTile() { return add(std::make_unique<HexUseTileTask>(0, CITY, HexCoord(6, 5, 1), &world)); }
    // Fails at once when started: the worker carries no such item.
    uint64_t addFailingDrop() {
        HexItem* bread = makeOn("bread", HexCoord(9, 9, 1));
        return add(std::make_unique<HexDropItemsTask>(0, CITY, bread->getId(), 1, HexCoord(6, 5, 1), &world));
    }
    // (subtask id, result, tick) of every TASK_FINISHED_EVENT recorded.
    std::vector<Report> finished() {
        std::vector<Report> found;
        for (const flat_world::Recorded& entry : sent(E::TASK_FINISHED_EVENT)) {
            found.push_back({entry.event->getValue<uint64_t>(E::TASK_ID),
                             static_cast<R::TaskResult>(entry.event->getValue<uint32_t>(E::TASK_RESULT)),
                             entry.tick});
        }
        return found;
    }
};

TEST_F(MultiTaskExecutorTest, WithoutSubtasksTheConstructorReportsCompleted) {
    const uint64_t multi = addMulti({}, false);
    build(multi);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    const std::string text = executor->getDebugDetail();
    EXPECT_TRUE(text.ends_with("no subtask executor\n")) << text;
}

TEST_F(MultiTaskExecutorTest, SubtasksRunInOrderEachFinishedOneTickAfterItsReport) {
    const uint64_t first = addUseTile();
    const uint64_t second = addUseTile();
    const uint64_t multi = addMulti({first, second}, false);
    run(multi);
    const uint32_t started = now();
    untilReport(200);
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    // Each use-tile step acts at once and reports 10 ticks later; its finish
    // comes one tick after that, and the next step starts in that same tick.
    EXPECT_EQ(finished(), (std::vector<Report>{{first, R::TASK_COMPLETED, started + 11},
                                                {second, R::TASK_COMPLETED, started + 22}}));
    EXPECT_EQ(reports[0].tick, started + 22);
    const auto uses = sent(E::TILE_USE_REQUEST_EVENT);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[1].tick, started + 11);
}

TEST_F(MultiTaskExecutorTest, AnIndependentMultiTaskCompletesWhenEveryStepFailed) {
    const uint64_t first = addFailingDrop();
    const uint64_t second = addFailingDrop();
    const uint64_t multi = addMulti({first, second}, true);
    run(multi);
    untilReport(50);
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_COMPLETED);
    const auto steps = finished();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].taskId, first);
    EXPECT_EQ(steps[0].result, R::TASK_FAILED);
    EXPECT_EQ(steps[1].taskId, second);
    EXPECT_EQ(steps[1].result, R::TASK_FAILED);
}

TEST_F(MultiTaskExecutorTest, ADependentMultiTaskFailsAsAWholeAtItsFirstFailedStep) {
    const uint64_t first = addFailingDrop();
    const uint64_t second = addUseTile();
    const uint64_t multi = addMulti({first, second}, false);
    run(multi);
    untilReport(50);
    collectRequests();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].result, R::TASK_FAILED);
    EXPECT_EQ(finished(), (std::vector<Report>{{first, R::TASK_FAILED, reports[0].tick}}));
    bool multiAborted = false;
    for (const auto& entry : sent(E::TASK_ABORT_REQUEST_EVENT)) {
        multiAborted |= entry.event->getValue<uint64_t>(E::TASK_ID) == multi;
    }
    EXPECT_TRUE(multiAborted);
    // The second step never ran.
    EXPECT_TRUE(sent(E::TILE_USE_REQUEST_EVENT).empty());
    EXPECT_EQ(static_cast<MultiTaskExecutor*>(executor.get())->getSubtaskExecutor(), nullptr);
}

TEST_F(MultiTaskExecutorTest, AnAbortRequestForTheStepWhileStoppedBuildsTheNextOneUnstarted) {
    const uint64_t first = addUseTile();
    const uint64_t second = addUseTile();
    const uint64_t multi = addMulti({first, second}, true);
    auto* executorOfMulti = static_cast<MultiTaskExecutor*>(build(multi));
    TaskExecutor* firstExecutor = executorOfMulti->getSubtaskExecutor();
    ASSERT_NE(firstExecutor, nullptr);
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(first));
    drain();
    const uint32_t aborted = now();
    serverTicks(3);
    collectRequests();
    EXPECT_EQ(finished(), (std::vector<Report>{{first, R::TASK_FAILED, aborted + 1}}));
    ASSERT_NE(executorOfMulti->getSubtaskExecutor(), nullptr);
    EXPECT_TRUE(sent(E::TILE_USE_REQUEST_EVENT).empty());
    executorOfMulti->start();
    drain();
    collectRequests();
    EXPECT_EQ(sent(E::TILE_USE_REQUEST_EVENT).size(), 1u);
}

} // namespace
