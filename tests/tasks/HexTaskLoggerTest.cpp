/*
 * Checks how task events become records in the logs of cities and creatures. Assignment events
 * write a record, finish events close it, and erasure events fail it if it is still open. Tasks
 * with a city go to that city's log and tasks without one to the creature's own log; reading a
 * creature's log joins both, with the city found through the inhabitant tracker. Events are
 * queued, so the helpers drain them before a test reads a log.
 */
#include "tasks/HexTaskLogger.h"

#include "TaskWorldFixture.h"
#include "cities/HexCityInhabitantTracker.h"
#include "tasks/task_types/HexMultiTask.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using task_world::PlacedTask;

namespace {

constexpr uint64_t CITY = 900;
constexpr uint64_t CITIZEN = 31;
constexpr uint64_t LONER = 32;

class HexTaskLoggerTest : public task_world::TaskWorldTest {
protected:
    void SetUp() override {
        TaskWorldTest::SetUp();
        logger = world.getTaskLogger();
        ASSERT_NE(logger, nullptr);
    }

    // A creature id of 0 means the task waits in its city's pool; a city id of 0 means it is the
    // creature's own task.
    static void assign(uint64_t taskId, uint64_t creatureId, uint64_t cityId) {
        EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(taskId, creatureId, cityId));
        drain();
    }
    static void finish(uint64_t taskId, uint64_t creatureId, uint64_t cityId, TaskExecutor::TaskResult result) {
        EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(taskId, creatureId, cityId, result));
        drain();
    }
    static std::vector<uint64_t> ids(const HexTaskLogger::TaskBuffer& log) {
        std::vector<uint64_t> out;
        for (const TaskInfo& info : log) out.push_back(info.id);
        return out;
    }

    HexTaskLogger* logger = nullptr;
};

} // namespace

TEST_F(HexTaskLoggerTest, ATaskTakenFromThePoolReplacesItsWaitingRecord) {
    const uint64_t task = add<PlacedTask>(7u, CITY, HexCoord(2, 3, 1));
    assign(task, 0, CITY);
    // Copied out of the log, because the second assignment below replaces the record under the
    // same id.
    const TaskInfo waiting = logger->getCityTaskLog(CITY).at(task);
    EXPECT_EQ(waiting.orderCount, 1u);
    EXPECT_EQ(waiting.result, TaskExecutor::TASK_WAITING);
    EXPECT_EQ(waiting.creatureId, 0u);
    EXPECT_EQ(waiting.type, HexTask::USE_TILE);
    EXPECT_EQ(waiting.taskClass, 7u);
    EXPECT_EQ(waiting.pos, HexCoord(2, 3, 1));
    EXPECT_EQ(waiting.startTick, now());
    EXPECT_EQ(waiting.endTick, 0u);
    EXPECT_EQ(waiting.description, tasks->getTask(task)->getDescription());

    advanceTo(now() + 5);
    assign(task, CITIZEN, CITY);
    const HexTaskLogger::TaskBuffer& log = logger->getCityTaskLog(CITY);
    ASSERT_EQ(log.size(), 1u);
    const TaskInfo& taken = log.at(task);
    // The order count numbers the writes to the log, not the tasks: the replacement is the second
    // write, although the log still holds one record.
    EXPECT_EQ(taken.orderCount, 2u);
    EXPECT_EQ(taken.result, TaskExecutor::TASK_ONGOING);
    EXPECT_EQ(taken.creatureId, CITIZEN);
    EXPECT_EQ(taken.cityId, CITY);
    EXPECT_EQ(taken.startTick, now());
}

TEST_F(HexTaskLoggerTest, AMultiTaskIsLoggedAfterItsSubtasks) {
    std::vector<uint64_t> subtasks;
    for (int i = 0; i < 3; ++i) subtasks.push_back(add<PlacedTask>(1u, CITY));
    auto multi = std::make_unique<HexMultiTask>(2, CITY, &world, false);
    for (uint64_t subtask : subtasks) multi->addTask(subtask);
    const uint64_t multiId = tasks->addTask(std::move(multi));
    // One assignment event for the multi task has to produce records for its three subtasks too.
    assign(multiId, CITIZEN, CITY);

    const HexTaskLogger::TaskBuffer& log = logger->getCityTaskLog(CITY);
    ASSERT_EQ(log.size(), 4u);
    for (std::size_t i = 0; i < subtasks.size(); ++i) {
        const TaskInfo& info = log.at(subtasks[i]);
        EXPECT_EQ(info.parentId, multiId);
        // Subtasks are written first and take the counts 1 to 3, which leaves 4 for the multi
        // task.
        EXPECT_EQ(info.orderCount, i + 1);
        EXPECT_EQ(info.creatureId, CITIZEN);
        EXPECT_EQ(info.result, TaskExecutor::TASK_ONGOING);
    }
    EXPECT_EQ(log.at(multiId).parentId, 0u);
    EXPECT_EQ(log.at(multiId).orderCount, 4u);
    EXPECT_EQ(log.at(multiId).type, HexTask::MULTI_TASK);
}

TEST_F(HexTaskLoggerTest, AFinishedRecordOutlivesItsErasureAndAnOpenOneFailsThere) {
    const uint64_t done = add<PlacedTask>(1u, CITY);
    const uint64_t open = add<PlacedTask>(1u, CITY);
    assign(done, CITIZEN, CITY);
    assign(open, CITIZEN, CITY);
    advanceTo(now() + 3);
    const uint32_t finishTick = now();
    // Only one of the two tasks is finished before both are removed, which separates the record
    // that must keep its result from the one that must fail.
    finish(done, CITIZEN, CITY, TaskExecutor::TASK_COMPLETED);
    advanceTo(now() + 4);
    tasks->removeTask(done);
    tasks->removeTask(open);
    // The erasure events have still to be delivered at this point; the open record is expected to
    // end at this tick.
    const uint32_t eraseTick = now();
    drain();

    const HexTaskLogger::TaskBuffer& log = logger->getCityTaskLog(CITY);
    EXPECT_EQ(log.at(done).result, TaskExecutor::TASK_COMPLETED);
    EXPECT_EQ(log.at(done).endTick, finishTick);
    EXPECT_EQ(log.at(open).result, TaskExecutor::TASK_FAILED);
    EXPECT_EQ(log.at(open).endTick, eraseTick);

    // Records stay after the task objects are gone; a late finish still lands.
    advanceTo(now() + HexTaskManager::ERASE_DELAY_TICKS + 1);
    // Unlike an erasure, a finish event overwrites a record that is already closed: failed turns
    // into completed and the end tick moves on. The reference taken above shows the change.
    finish(open, CITIZEN, CITY, TaskExecutor::TASK_COMPLETED);
    EXPECT_EQ(log.at(open).result, TaskExecutor::TASK_COMPLETED);
    EXPECT_EQ(log.at(open).endTick, now());
}

TEST_F(HexTaskLoggerTest, AFinishThatNoLogHoldsChangesNothing) {
    const uint64_t task = add<PlacedTask>(1u, CITY);
    assign(task, CITIZEN, CITY);
    finish(task, CITIZEN, CITY + 1, TaskExecutor::TASK_COMPLETED); // another city, and no creature log
    // The right city but an id it never logged: the finish must not create a record.
    finish(task + 1000, CITIZEN, CITY, TaskExecutor::TASK_COMPLETED);
    EXPECT_EQ(logger->getCityTaskLog(CITY).at(task).result, TaskExecutor::TASK_ONGOING);
    EXPECT_TRUE(logger->getCityTaskLog(CITY + 1).empty());
    EXPECT_TRUE(logger->getCreatureTaskLog(CITIZEN).empty()); // no city known for the creature
}

TEST_F(HexTaskLoggerTest, LogsKeepTheLargestTaskIdsUpToTheirLimits) {
    // Ids the task manager does not hold are logged as its placeholder task.
    constexpr uint64_t FIRST = 1'000'000;
    // Posts one event more than the log can hold, so exactly the smallest id, FIRST, has to drop
    // out.
    for (uint64_t id = FIRST; id < FIRST + HexTaskLogger::MAX_CREATURE_RECORDS + 1; ++id) {
        EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(id, LONER, 0));
    }
    // Uses the same ids again, this time with a city and no creature; the two logs are kept apart
    // and do not replace each other's records.
    for (uint64_t id = FIRST; id < FIRST + HexTaskLogger::MAX_CITY_RECORDS + 1; ++id) {
        EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(id, 0, CITY));
    }
    drain();
    const HexTaskLogger::TaskBuffer creatureLog = logger->getCreatureTaskLog(LONER);
    ASSERT_EQ(creatureLog.size(), HexTaskLogger::MAX_CREATURE_RECORDS);
    const TaskInfo oldest = *creatureLog.begin();
    EXPECT_EQ(oldest.id, FIRST + 1);
    EXPECT_EQ(oldest.type, HexTask::NO_TASK);
    EXPECT_EQ(oldest.description, "HexTask");
    const HexTaskLogger::TaskBuffer& cityLog = logger->getCityTaskLog(CITY);
    ASSERT_EQ(cityLog.size(), HexTaskLogger::MAX_CITY_RECORDS);
    const std::vector<uint64_t> cityIds = ids(cityLog);
    EXPECT_EQ(cityIds.front(), FIRST + 1);
    // Ids run from FIRST to FIRST + MAX_CITY_RECORDS, so after the eviction of the first one the
    // newest id is the last entry.
    EXPECT_EQ(cityIds.back(), FIRST + HexTaskLogger::MAX_CITY_RECORDS);
}

TEST_F(HexTaskLoggerTest, ACreatureLogJoinsItsCityRecordsAndItsOwnTasks) {
    // The tracker has to know the creature's city, or the joined log would leave out the city's
    // records.
    world.getCityInhabitantTracker()->addInhabitant(CITIZEN, CITY, 0);
    const uint64_t forCitizen = add<PlacedTask>(1u, CITY);
    const uint64_t forOther = add<PlacedTask>(1u, CITY);
    const uint64_t own = add<PlacedTask>(1u, 0u);
    const uint64_t ownOfOther = add<PlacedTask>(1u, 0u);
    assign(forCitizen, CITIZEN, CITY);
    assign(forOther, LONER, CITY);
    assign(own, CITIZEN, 0);
    assign(ownOfOther, LONER, 0);
    // The city part is filtered by creature, so the task taken by the loner is left out, and the
    // result is ordered by task id.
    EXPECT_EQ(ids(logger->getCreatureTaskLog(CITIZEN)), (std::vector<uint64_t>{forCitizen, own}));
    EXPECT_EQ(logger->getCreatureTaskLog(CITIZEN).at(own).cityId, 0u);

    // The creature's own log goes with it; the city keeps its records, found
    // again through the creature's city while the tracker still knows it.
    world.getCityInhabitantTracker()->addInhabitant(LONER, CITY, 0);
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(LONER));
    drain();
    EXPECT_TRUE(logger->getCreatureTaskLog(LONER).empty()); // the tracker forgot it too
    // Registering the loner again makes its city record visible once more. Its own task does not
    // come back, since that log was deleted with the creature.
    world.getCityInhabitantTracker()->addInhabitant(LONER, CITY, 0);
    EXPECT_EQ(ids(logger->getCreatureTaskLog(LONER)), (std::vector<uint64_t>{forOther}));
    // The two tasks of city 0 were never filed here, so the city holds just the two it handed out.
    EXPECT_EQ(logger->getCityTaskLog(CITY).size(), 2u);
}

// The erasure has to find the record in a creature's own log as well, although no city is
// involved.
TEST_F(HexTaskLoggerTest, AnErasedTaskOfACreatureLogFailsItsRecordThere) {
    const uint64_t own = add<PlacedTask>(1u, 0u);
    assign(own, LONER, 0);
    tasks->removeTask(own);
    drain();
    const HexTaskLogger::TaskBuffer log = logger->getCreatureTaskLog(LONER);
    EXPECT_EQ(log.at(own).result, TaskExecutor::TASK_FAILED);
    EXPECT_EQ(log.at(own).endTick, now());
}

TEST_F(HexTaskLoggerTest, AnEventWithoutItsFieldsIsAnError) {
    auto assigned = std::make_unique<HexEvent>(HexEvent::TASK_ASSIGNED_EVENT);
    // Calls the handler directly, so that the exception reaches the test instead of passing
    // through the event queue.
    EXPECT_ANY_THROW(logger->processTaskAssignedEvent(assigned.get()));
    auto finished = std::make_unique<HexEvent>(HexEvent::TASK_FINISHED_EVENT);
    EXPECT_ANY_THROW(logger->processTaskFinishedEvent(finished.get()));
    // The failed calls must not have filed a record under city 0 either.
    EXPECT_TRUE(logger->getCityTaskLog(0).empty());
}
