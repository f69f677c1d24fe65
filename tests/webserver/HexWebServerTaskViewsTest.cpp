/*
 * Compares the text of HexWebServer's task views with text rebuilt here, calling the views
 * directly so that no socket or request thread takes part. Open tasks come from a city pool that
 * the fixture hands out through a lookup; log records come from assigned and finished events,
 * which take effect once drain() has run. The helpers write the expected answer byte for byte, so
 * field order, commas and line breaks count too.
 */
#include "webserver/HexWebServer.h"

#include "TickHandler.h"
#include "cities/HexCityInhabitantTracker.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskLogger.h"
#include "tasks/TaskWorldFixture.h"
#include "tasks/task_types/HexMultiTask.h"

#include <gtest/gtest.h>

#include <string>

using task_world::PlacedTask;

namespace {

constexpr uint64_t CITY = 600;
constexpr uint64_t CITIZEN = 61;
// A view with nothing to show leaves out its list altogether, so this differs from tasksList({}),
// which still has an empty "tasks" array.
const std::string EMPTY = "{\n}";

// One record as the writer prints it, fields in name order.
std::string record(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text = "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The comma goes after each field but the last: fields a=1 and b=2 give "a":"1", and then
        // "b":"2" without one. Fields are neither sorted nor escaped here, so the caller must pass
        // them in name order.
        text += "\"" + fields[i].first + "\":\"" + fields[i].second + "\"" + (i + 1 < fields.size() ? ",\n" : "\n");
    }
    return text + "}";
}

std::string tasksList(const std::vector<std::string>& records) {
    std::string text = "{\n\"tasks\":[\n";
    for (std::size_t i = 0; i < records.size(); ++i) text += records[i] + (i + 1 < records.size() ? ",\n" : "\n");
    return text + "]\n}";
}

class HexWebServerTaskViewsTest : public task_world::TaskWorldTest {
protected:
    void SetUp() override {
        TaskWorldTest::SetUp();
        pool = std::make_unique<HexCityTaskManager>(&world, CITY);
        // The lambda reads pool at each call, so it follows the member, and it answers null for a
        // city other than CITY.
        server.setCityTaskPoolLookup(
            [this](uint64_t cityId) -> const HexCityTaskManager* { return cityId == CITY ? pool.get() : nullptr; });
    }
    void TearDown() override {
        // Released before the base class tears down, the reverse of SetUp, since the pool was
        // given a pointer to the world.
        pool.reset();
        TaskWorldTest::TearDown();
    }

    HexWebServer server{&world, 0}; // never started: the views are called directly
    std::unique_ptr<HexCityTaskManager> pool;
};

} // namespace

TEST_F(HexWebServerTaskViewsTest, AnUnknownCityOrOneWithoutTasksIsEmpty) {
    for (uint64_t city : {CITY, CITY + 1}) {
        EXPECT_EQ(server.getCityTasksJson(city), EMPTY);
        EXPECT_EQ(server.getCityTaskLogJson(city), EMPTY);
    }
    EXPECT_EQ(server.getCreatureTaskLogJson(CITIZEN), EMPTY);
    HexWebServer unwired(&world, 0); // no pools handed out
    EXPECT_EQ(unwired.getCityTasksJson(CITY), EMPTY);
}

TEST_F(HexWebServerTaskViewsTest, OpenTasksListAMultiTaskBeforeItsSubtasksInItsCell) {
    const uint64_t first = add<PlacedTask>(3u, CITY, HexCoord(2, 3, 1));
    const uint64_t second = add<PlacedTask>(3u, CITY);
    auto multi = std::make_unique<HexMultiTask>(5, CITY, &world, false);
    multi->addTask(first);
    multi->addTask(second);
    const uint64_t multiId = tasks->addTask(std::move(multi));
    const uint64_t loose = add<PlacedTask>(3u, CITY);
    // Only the multi-task and the loose task enter the pool; the two subtasks can be listed only
    // through their parent.
    pool->addTask(multiId);
    pool->addTask(loose);
    drain();

    const std::string cell = HexCityTaskManager::calculateCoordCell(HexCoord(2, 3, 1)).toStr();
    const auto taskRecord = [&](uint64_t id, uint64_t parent, const std::string& pos, const std::string& inCell) {
        const HexTask* task = tasks->getTask(id);
        return record({{"cell", inCell},
                       {"class", HexTask::taskClassToString(task->getTaskClass())},
                       {"description", task->getDescription()},
                       {"id", std::to_string(id)},
                       {"parent_id", parent != 0 ? std::to_string(parent) : ""},
                       {"pos", pos},
                       {"type", HexTask::taskTypeToString(task->getTaskType())}});
    };
    // The multi-task shows the place of its one placed subtask. The second subtask has no place,
    // so its pos is empty, yet it is listed in its parent's cell. The loose task has neither and
    // falls into the cell (-999,-999).
    EXPECT_EQ(server.getCityTasksJson(CITY),
              tasksList({taskRecord(multiId, 0, "(2,3,1)", cell), taskRecord(first, multiId, "(2,3,1)", cell),
                         taskRecord(second, multiId, "", cell), taskRecord(loose, 0, "", "(-999,-999)")}));

    // An id the task manager does not know reads as its placeholder task.
    JsonData data;
    server.convertTaskData(424242, 0, HexCityTaskManager::NO_CELL, data);
    EXPECT_EQ(data["tasks"].at(0), (JsonRecord{{"cell", "(-999,-999)"}, {"class", "UNKNOWN_TASK"},
                                               {"description", "HexTask"}, {"id", "424242"}, {"parent_id", ""},
                                               {"pos", ""}, {"type", "NO_TASK"}}));
}

TEST_F(HexWebServerTaskViewsTest, TaskLogRecordsShowTheirCreatureResultAndTicks) {
    const uint64_t waiting = add<PlacedTask>(3u, CITY);
    const uint64_t done = add<PlacedTask>(3u, CITY, HexCoord(4, 4, 1));
    // Assigned to creature 0, which the log shows as no creature. The order of these two events
    // gives the _order_count values 1 and 2.
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(waiting, 0, CITY));
    EventHandler::addEvent(HexEvent::makeTaskAssignedEvent(done, CITIZEN, CITY));
    drain();
    const uint32_t started = now();
    // Seven ticks lie between assignment and finish, so a record that mixed up start and end would
    // not match.
    advanceTo(now() + 7);
    EventHandler::addEvent(HexEvent::makeTaskFinishedEvent(done, CITIZEN, CITY, TaskExecutor::TASK_COMPLETED));
    drain();

    const std::string description = tasks->getTask(done)->getDescription();
    // Keys stay in name order: the underscore sorts before lowercase letters, so _order_count
    // leads. The creature id 61 stands twice, in the link and as the name shown.
    const std::string doneRecord =
        record({{"_order_count", "2"},
                {"class", HexTask::taskClassToString(3)},
                {"creature", "__link__show_info.html?type=creature_task_log&creature_id=61__name__61"},
                {"description", description},
                {"end", std::to_string(now())},
                {"id", std::to_string(done)},
                {"parent_id", ""},
                {"pos", "(4,4,1)"},
                {"result", "TASK_COMPLETED"},
                {"start", std::to_string(started)},
                {"type", "USE_TILE"}});
    // The assignment fills start although no creature was named; end is empty because no finished
    // event was sent for this task.
    const std::string waitingRecord = record({{"_order_count", "1"},
                                              {"class", HexTask::taskClassToString(3)},
                                              {"creature", ""},
                                              {"description", description},
                                              {"end", ""},
                                              {"id", std::to_string(waiting)},
                                              {"parent_id", ""},
                                              {"pos", ""},
                                              {"result", "TASK_WAITING"},
                                              {"start", std::to_string(started)},
                                              {"type", "USE_TILE"}});
    EXPECT_EQ(server.getCityTaskLogJson(CITY), tasksList({waitingRecord, doneRecord}));

    // The creature's view: its city's records that name it.
    world.getCityInhabitantTracker()->addInhabitant(CITIZEN, CITY, 0);
    EXPECT_EQ(server.getCreatureTaskLogJson(CITIZEN), tasksList({doneRecord}));
}

TEST_F(HexWebServerTaskViewsTest, AllTasksListsEveryTaskHeld) {
    EXPECT_EQ(server.getAllTasksJson(), EMPTY);
    const uint64_t id = add<PlacedTask>(3u, CITY);
    EXPECT_EQ(server.getAllTasksJson(), "{\n\"all_tasks\":[\n" + record({{"task_id", std::to_string(id)}}) + "\n]\n}");
}

TEST_F(HexWebServerTaskViewsTest, WorldTickShowsTheGameTick) {
    TickHandler* clock = TickHandler::getInstance();
    // The tick handler is one shared instance, so its tick is put back at the end; EXPECT_EQ does
    // not leave the test on failure, so the restore is still reached.
    const uint32_t kept = clock->getTick();
    clock->setTick(123456);
    EXPECT_EQ(server.getWorldTickJson(), "{\n\"tick\":[\n" + record({{"tick", "123456"}}) + "\n]\n}");
    clock->setTick(kept);
}
