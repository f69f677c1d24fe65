/*
 * Subscribes to task events and turns them into log records. An assignment reads the task from the
 * task manager, builds a TaskInfo and puts it into the city's log, or the creature's when the city
 * is 0, then sets a watch on that task's erasure. A finish event later fills in the result and end
 * tick. Erasure closes a record as failed only if it is still open, so a result already written by
 * a finish survives it. Both closing paths look up existing logs and never create one.
 */
#include "tasks/HexTaskLogger.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCityInhabitantTracker.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <utility>

namespace {

uint32_t now() { return TickHandler::getInstance()->getTick(); }

// Closes the log's record of the task as failed when it is still open.
void failOpenRecord(std::unordered_map<uint64_t, HexTaskLogger::TaskBuffer>& buffers, uint64_t ownerId,
                    uint64_t taskId) {
    if (const auto buffer = buffers.find(ownerId); buffer != buffers.end()) {
        buffer->second.close(taskId, TaskExecutor::TASK_FAILED, now(), true);
    }
}

} // namespace

HexTaskLogger::HexTaskLogger(HexWorld* world) : world(world) {
    eventSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_ASSIGNED_EVENT, [this](HexEvent* event) { processTaskAssignedEvent(event); },
        subscriptionLabel()));
    eventSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_FINISHED_EVENT, [this](HexEvent* event) { processTaskFinishedEvent(event); },
        subscriptionLabel()));
    eventSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexTaskLogger::~HexTaskLogger() {
    erasedSubscriptions.clear();
    eventSubscriptions.clear();
}

const HexTaskLogger::TaskBuffer& HexTaskLogger::getCityTaskLog(uint64_t cityId) const {
    static const TaskBuffer emptyBuffer(0);
    const auto found = cityBuffers.find(cityId);
    return found != cityBuffers.end() ? found->second : emptyBuffer;
}

HexTaskLogger::TaskBuffer HexTaskLogger::getCreatureTaskLog(uint64_t creatureId) const {
    // Filled through put, so the copy ends up in ascending task id although two logs feed it. The
    // creature's own records go in second and win: if both logs hold task 7, the city's version is
    // replaced. SIZE_MAX keeps put from trimming.
    TaskBuffer log(SIZE_MAX);
    if (const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker()) {
        for (const TaskInfo& info : getCityTaskLog(inhabitants->getCreatureCity(creatureId))) {
            if (info.creatureId == creatureId) {
                log.put(info);
            }
        }
    }
    if (const auto own = creatureBuffers.find(creatureId); own != creatureBuffers.end()) {
        for (const TaskInfo& info : own->second) {
            log.put(info);
        }
    }
    return log;
}

void HexTaskLogger::processTaskAssignedEvent(HexEvent* event) {
    const auto taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    const HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::MULTI_TASK) {
        if (const auto* multi = dynamic_cast<const HexMultiTask*>(task)) {
            // Subtasks take their order counts before the multi task: with 10 records made so far,
            // two subtasks get 11 and 12 and the multi task 13.
            for (uint64_t subtaskId : multi->getAllTasks()) {
                TaskInfo info = makeTaskInfo(subtaskId, creatureId, cityId);
                info.parentId = taskId;
                logTask(std::move(info));
            }
        }
    }
    logTask(makeTaskInfo(taskId, creatureId, cityId));
}

void HexTaskLogger::processTaskFinishedEvent(HexEvent* event) {
    const auto taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    const auto cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto result = static_cast<TaskExecutor::TaskResult>(event->getValue<uint32_t>(HexEvent::TASK_RESULT));
    // A record of task id 0 reads as none found: it is never closed.
    if (taskId == 0) {
        return;
    }
    // The city's record when its log holds one, else the creature's.
    if (const auto city = cityBuffers.find(cityId);
        city != cityBuffers.end() && city->second.close(taskId, result, now(), false)) {
        return;
    }
    if (const auto creature = creatureBuffers.find(creatureId); creature != creatureBuffers.end()) {
        creature->second.close(taskId, result, now(), false);
    }
}

void HexTaskLogger::processCreatureDestroyedEvent(HexEvent* event) {
    // Erasure watches of these tasks stay; one that fires later finds no log for the creature and
    // just removes itself.
    creatureBuffers.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexTaskLogger::processTaskErasedEvent(uint64_t cityId, uint64_t creatureId, uint64_t taskId) {
    failOpenRecord(cityBuffers, cityId, taskId);
    failOpenRecord(creatureBuffers, creatureId, taskId);
    // The event system defers the removal of a subscription that is running.
    erasedSubscriptions.erase(taskId);
}

TaskInfo HexTaskLogger::makeTaskInfo(uint64_t taskId, uint64_t creatureId, uint64_t cityId) {
    // For an unknown id getTask returns a placeholder task of type NO_TASK, never null, so the
    // fields below can be read without a check.
    const HexTask* task = world->getTaskManager()->getTask(taskId);
    TaskInfo info;
    info.orderCount = ++orderCount;
    info.id = taskId;
    info.creatureId = creatureId;
    info.cityId = cityId;
    info.type = task->getTaskType();
    info.taskClass = task->getTaskClass();
    info.pos = task->getTaskPos();
    info.startTick = now();
    // A new record starts open, so assigning a finished task again reopens its record when put
    // replaces the old one.
    info.endTick = 0;
    info.result = creatureId != 0 ? TaskExecutor::TASK_ONGOING : TaskExecutor::TASK_WAITING;
    info.description = task->getDescription();
    return info;
}

void HexTaskLogger::logTask(TaskInfo info) {
    const uint64_t taskId = info.id;
    const uint64_t cityId = info.cityId;
    const uint64_t creatureId = info.creatureId;
    if (cityId != 0) {
        addTaskToBuffer(info, cityId);
    } else {
        addTaskToCreatureBuffer(info, creatureId);
    }
    watchErasure(cityId, creatureId, taskId);
}

void HexTaskLogger::addTaskToBuffer(const TaskInfo& info, uint64_t cityId) {
    // try_emplace builds the log with its limit only for the city's first record and otherwise
    // returns the existing one.
    cityBuffers.try_emplace(cityId, MAX_CITY_RECORDS).first->second.put(info);
}

// A task assigned with neither city nor creature is kept in the log of creature id 0.
void HexTaskLogger::addTaskToCreatureBuffer(const TaskInfo& info, uint64_t creatureId) {
    creatureBuffers.try_emplace(creatureId, MAX_CREATURE_RECORDS).first->second.put(info);
}

// The watch carries the ids of this assignment, so after a reassignment the erasure closes the
// record in the log that the latest assignment used.
void HexTaskLogger::watchErasure(uint64_t cityId, uint64_t creatureId, uint64_t taskId) {
    // Replacing the handle cancels the watch of the task's earlier assignment.
    // Every watch of this filter holds its value as unsigned long long.
    erasedSubscriptions[taskId] = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this, cityId, creatureId, taskId](HexEvent*) { processTaskErasedEvent(cityId, creatureId, taskId); },
        subscriptionLabel());
}
