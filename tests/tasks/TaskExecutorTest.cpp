/*
 * Checks the plain TaskExecutor by itself: the text of its result values, its silence towards the
 * result callback, and a debug text that follows the task manager's description of the task.
 */
#include "TaskWorldFixture.h"

#include "tasks/TaskExecutor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using task_world::PlacedTask;
using task_world::TaskWorldTest;

using TaskExecutorTest = TaskWorldTest;

TEST(TaskResultText, NamesTheFourResultsAndNothingElse) {
    // 4 is the first value past the four results and 0xffffffff the largest a uint32_t holds, so
    // both ends of the unknown range are tried.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0, "TASK_WAITING"}, {1, "TASK_ONGOING"}, {2, "TASK_COMPLETED"}, {3, "TASK_FAILED"}, {4, "UNKNOWN"},
        {0xffffffffu, "UNKNOWN"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(to_string(static_cast<TaskExecutor::TaskResult>(value)), text) << value;
    }
}

TEST_F(TaskExecutorTest, APlainExecutorNeverReports) {
    int reports = 0;
    const uint64_t task = add<PlacedTask>(0, 1);
    TaskExecutor executor(task, 5, 1, &world, [&reports](uint64_t, TaskExecutor::TaskResult) { ++reports; });
    executor.start();
    executor.stop();
    executor.start();
    advanceTo(now() + 50);
    EXPECT_EQ(reports, 0);
}

TEST_F(TaskExecutorTest, TheDebugTextNamesTheExecutorAndItsTaskEvenWhenTheTaskIsGone) {
    const uint64_t task = add<PlacedTask>(0, 1);
    TaskExecutor executor(task, 5, 1, &world, [](uint64_t, TaskExecutor::TaskResult) {});
    EXPECT_EQ(executor.getDebugDetail(),
              "TaskExecutor\ntask: " + std::to_string(task) + " " + tasks->getTask(task)->getDescription() + "\n");

    // No task was added under this id, but getTask still returns something with a description, and
    // the executor must print that same text.
    TaskExecutor orphan(987654, 5, 1, &world, [](uint64_t, TaskExecutor::TaskResult) {});
    EXPECT_EQ(orphan.getDebugDetail(),
              "TaskExecutor\ntask: 987654 " + tasks->getTask(987654)->getDescription() + "\n");
}

} // namespace
