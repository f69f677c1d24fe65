// The task views of the debug web server: the open tasks a city offers its
// citizens, the city's task log and the ids of every task; and the form of
// one task-log record, shared with the creature task-log view.
#include "webserver/HexWebServer.h"

#include "HexWorld.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskLogger.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

namespace {

// Ids of 0 read as "none" in the views.
std::string idOrEmpty(uint64_t id) { return id != 0 ? std::to_string(id) : std::string(); }

} // namespace

JsonRecord createJsonTaskInfo(const TaskInfo& info) {
    const std::string creature = std::to_string(info.creatureId);
    return {{"_order_count", std::to_string(info.orderCount)},
            {"id", std::to_string(info.id)},
            {"parent_id", idOrEmpty(info.parentId)},
            {"creature", info.creatureId != 0
                             ? makeLink("show_info.html?type=creature_task_log&creature_id=" + creature, creature)
                             : std::string()},
            {"type", HexTask::taskTypeToString(info.type)},
            {"class", HexTask::taskClassToString(info.taskClass)},
            {"description", info.description},
            {"result", to_string(info.result)},
            {"start", idOrEmpty(info.startTick)},
            {"end", idOrEmpty(info.endTick)},
            {"pos", info.pos ? posToStr(*info.pos) : std::string()}};
}

void HexWebServer::convertTaskData(uint64_t taskId, uint64_t parentId, const HexCoord2d& cell, JsonData& data) {
    const HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr) {
        return;
    }
    const HexTask* task = tasks->getTask(taskId);
    const std::optional<HexCoord> pos = task->getTaskPos();
    const std::string description = task->getDescription();
    data["tasks"].push_back({{"type", HexTask::taskTypeToString(task->getTaskType())},
                             {"class", HexTask::taskClassToString(task->getTaskClass())},
                             {"description", description},
                             {"pos", pos ? posToStr(*pos) : std::string()},
                             {"id", std::to_string(taskId)},
                             {"parent_id", idOrEmpty(parentId)},
                             {"cell", cell.toStr()}});
    // A pick names its item, so that a look at the pool and the item claims
    // shows an item wanted by two jobs.
    if (const auto* pick = dynamic_cast<const HexPickItemTask*>(task)) {
        data["tasks"].back()["item_id"] = std::to_string(pick->itemId);
    }
    // Every multi task describes itself so; its subtasks follow it, depth first.
    if (description == "HexMultiTask") {
        if (const auto* multi = dynamic_cast<const HexMultiTask*>(task)) {
            for (uint64_t subtask : multi->getAllTasks()) {
                convertTaskData(subtask, taskId, cell, data);
            }
        }
    }
}

std::string HexWebServer::getCityTasksJson(uint64_t cityId) {
    JsonData data;
    if (const HexCityTaskManager* pool = cityTaskPoolLookup(cityId)) {
        for (uint64_t taskId : pool->getAllAvailableTasks()) {
            convertTaskData(taskId, 0, pool->getTaskCell(taskId), data);
        }
    }
    return dataToJson(data);
}

std::string HexWebServer::getCityTaskLogJson(uint64_t cityId) {
    JsonData data;
    if (const HexTaskLogger* logger = world->getTaskLogger()) {
        for (const TaskInfo& info : logger->getCityTaskLog(cityId)) {
            data["tasks"].push_back(createJsonTaskInfo(info));
        }
    }
    return dataToJson(data);
}

std::string HexWebServer::getCreatureTaskLogJson(uint64_t creatureId) {
    JsonData data;
    if (const HexTaskLogger* logger = world->getTaskLogger()) {
        for (const TaskInfo& info : logger->getCreatureTaskLog(creatureId)) {
            data["tasks"].push_back(createJsonTaskInfo(info));
        }
    }
    return dataToJson(data);
}

std::string HexWebServer::getAllTasksJson() {
    JsonData data;
    if (const HexTaskManager* tasks = world->getTaskManager()) {
        for (const auto& [taskId, task] : tasks->getAllTaks()) {
            data["all_tasks"].push_back({{"task_id", std::to_string(taskId)}});
        }
    }
    return dataToJson(data);
}
