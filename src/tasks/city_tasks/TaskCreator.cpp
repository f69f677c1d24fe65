#include "tasks/city_tasks/TaskCreator.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexCoord.h"
#include "random/HexRandom.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"

#include <cstdlib>

TaskCreator::TaskCreator() : id(HexIdMaker::getInstance()->getUniqueId()) {}

TaskCreator::~TaskCreator() = default;

void TaskCreator::validateFinishedTask(uint64_t /*taskId*/) {}

bool TaskCreator::checkConditions() const {
    for (const Condition& condition : conditions) {
        if (!condition()) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<EventSubscription> TaskCreator::schedulePass(uint32_t tick, std::function<void(HexEvent*)> pass) {
    return EventHandler::subscribeToTickEvent(tick, std::move(pass), subscriptionLabel());
}

uint32_t TaskCreator::firstPassTick(int32_t period) {
    return TickHandler::getInstance()->getTick() + static_cast<uint32_t>(HexRandom::getUniformInt(1, period));
}

std::unique_ptr<EventSubscription> TaskCreator::watchTaskEnd(uint64_t taskId) {
    return EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ERASED_EVENT, HexEvent::TASK_ID, taskId,
        [this, taskId](HexEvent* /*event*/) { validateFinishedTask(taskId); }, subscriptionLabel());
}

uint64_t TaskCreator::addSubtask(HexWorld* world, HexMultiTask& job, std::unique_ptr<HexTask> subtask) {
    const uint64_t subtaskId = world->getTaskManager()->addTask(std::move(subtask));
    job.addTask(subtaskId);
    return subtaskId;
}

int32_t TaskCreator::targetDistance(const HexCoord& a, const HexCoord& b) {
    return a.getDistance2d(b) + std::abs(a.z - b.z);
}
