/*
 * Drives a task made of other tasks through a test world's task manager and claim manager.
 * Subtasks are registered first and passed to the job by id; the job goes in afterwards and is
 * then reached by raw pointer or id. The tests cover which step gives the job its place, which
 * step may be finished, how an aborted step affects dependent and independent jobs, and who holds
 * an item claim until the job is removed.
 */
#include "tasks/TaskWorldFixture.h"

#include "tasks/task_types/HexMultiTask.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

using task_world::ClaimingTask;
using task_world::PlacedTask;
using task_world::TaskWorldTest;

constexpr uint64_t CITY = 9100;
constexpr uint64_t ITEM = 500;

class HexMultiTaskTest : public TaskWorldTest {
protected:
    // A multi task of three placeless subtasks, handed to the task manager.
    HexMultiTask* makeThreeSteps(bool independent) {
        auto multi = std::make_unique<HexMultiTask>(1, CITY, &world, independent);
        for (uint64_t* step : {&a, &b, &c}) {
            *step = add<PlacedTask>(1, CITY);
            multi->addTask(*step);
        }
        // Taken before the move, which leaves multi null. The pointer is good only while the task
        // manager keeps the job.
        HexMultiTask* raw = multi.get();
        m = tasks->addTask(std::move(multi));
        return raw;
    }
    // Takes the id of each posted entry without looking at its type, so TASK_ERASED_EVENT must be
    // the sole type being recorded.
    std::set<uint64_t> erasedIds() {
        std::set<uint64_t> ids;
        for (const Posted& p : takePosted()) {
            ids.insert(p.taskId);
        }
        return ids;
    }

    // The steps in queue order, then the job; all 0 until makeThreeSteps has run.
    uint64_t a = 0, b = 0, c = 0, m = 0;
};

TEST_F(HexMultiTaskTest, ItStandsAtTheFirstPlaceOfItsSteps) {
    HexMultiTask empty(1, CITY, &world, false);
    EXPECT_FALSE(empty.getTaskPos().has_value());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getTaskType(), HexTask::MULTI_TASK);
    EXPECT_EQ(empty.getDescription(), "HexMultiTask");

    HexMultiTask job(1, CITY, &world, true);
    job.addTask(add<PlacedTask>(1, CITY));
    job.addTask(987654321); // not held: skipped
    job.addTask(add<PlacedTask>(1, CITY, HexCoord(4, 5, 2)));
    job.addTask(add<PlacedTask>(1, CITY, HexCoord(9, 9, 9)));
    // The placeless first step and the unknown id are passed over, so the third entry gives the
    // place. The unknown id still counts towards the size of 4.
    EXPECT_EQ(job.getTaskPos(), HexCoord(4, 5, 2));
    EXPECT_TRUE(job.areTasksIndependent());
    EXPECT_EQ(job.getAllTasks().size(), 4u);
}

TEST_F(HexMultiTaskTest, OnlyTheFrontStepCanBeFinished) {
    recordTaskEvents({HexEvent::TASK_ERASED_EVENT});
    HexMultiTask* job = makeThreeSteps(false);
    // b stands second, so nothing changes and no event is posted; a is at the front and is dropped
    // and erased.
    job->finishCurrentTask(b);
    EXPECT_EQ(job->getAllTasks(), (std::deque<uint64_t>{a, b, c}));
    EXPECT_TRUE(takePosted().empty());
    job->finishCurrentTask(a);
    EXPECT_EQ(job->getAllTasks(), (std::deque<uint64_t>{b, c}));
    EXPECT_EQ(job->getCurrentTask(), b);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{HexEvent::TASK_ERASED_EVENT, a}}));
    // A later abort request for the finished step leaves the job alone.
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(a));
    drain();
    EXPECT_EQ(job->getAllTasks(), (std::deque<uint64_t>{b, c}));
    EXPECT_FALSE(erasedIds().contains(m));
}

TEST_F(HexMultiTaskTest, AnAbortedStepEndsADependentJob) {
    recordTaskEvents({HexEvent::TASK_ERASED_EVENT});
    makeThreeSteps(false);
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(b));
    // b sits in the middle, yet a before it and c after it go too, along with the job.
    EXPECT_EQ(erasedIds(), (std::set<uint64_t>{a, b, c, m}));
}

TEST_F(HexMultiTaskTest, AnAbortedStepLeavesTheOthersOfAnIndependentJob) {
    recordTaskEvents({HexEvent::TASK_ERASED_EVENT});
    HexMultiTask* job = makeThreeSteps(true);
    EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(b));
    EXPECT_EQ(erasedIds(), (std::set<uint64_t>{b}));
    EXPECT_EQ(job->getAllTasks(), (std::deque<uint64_t>{a, c}));
}

TEST_F(HexMultiTaskTest, ItTakesTheClaimsOfItsStepsOverUntilItIsErased) {
    const uint64_t pick = add<ClaimingTask>(CITY, ITEM);
    ASSERT_EQ(claims->getItemClaim(ITEM, CITY), pick);
    auto multi = std::make_unique<HexMultiTask>(1, CITY, &world, false);
    HexMultiTask* job = multi.get();
    job->addTask(pick);
    job->addTask(add<PlacedTask>(1, CITY));
    const uint64_t jobId = tasks->addTask(std::move(multi));
    // Registering the job moves the step's claim from the step's own id to the job's.
    EXPECT_EQ(tasks->getTask(pick)->getClaimId(), jobId);
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), jobId);

    // The step is done and erased; the job still holds the item.
    job->finishCurrentTask(pick);
    advanceTo(now() + 100);
    // An ASSERT, because the claim checks below prove nothing while the step still exists.
    ASSERT_FALSE(tasks->hasTask(pick));
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), jobId);
    EXPECT_FALSE(claims->claimItem(ITEM, CITY, 42));

    tasks->removeTask(jobId);
    drain();
    EXPECT_EQ(claims->getItemClaim(ITEM, CITY), 0u);
    EXPECT_TRUE(claims->claimItem(ITEM, CITY, 42));
}

TEST_F(HexMultiTaskTest, AStepThatIsGoneDoesNotWriteThroughThePlaceholder) {
    // Looking up id 0 gives a placeholder object, not null, so overriding the claims of step 0
    // must skip it and change just the job's own claim id to 77.
    HexTask* placeholder = tasks->getTask(0);
    const uint64_t before = placeholder->getClaimId();
    HexMultiTask job(1, CITY, &world, false);
    job.addTask(0);
    job.overrideClaims(77);
    EXPECT_EQ(placeholder->getClaimId(), before);
    EXPECT_EQ(job.getClaimId(), 77u);
}

} // namespace
