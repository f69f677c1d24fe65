#include "tasks/HexTaskManager.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTask.h"
#include "tasks/task_types/HexMultiTask.h"

#include <utility>

HexTaskManager::HexTaskManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_ABORT_REQUEST_EVENT, [this](HexEvent* event) { processTaskAbortedEvent(event); },
        subscriptionLabel()));
}

HexTaskManager::~HexTaskManager() {
    subscriptions.clear();
    pendingErasures.clear();
    // Tasks may look each other up while they go; none is found half destroyed.
    auto leaving = std::move(tasks);
    tasks.clear();
    leaving.clear();
}

uint64_t HexTaskManager::addTask(std::unique_ptr<HexTask> task) {
    const uint64_t id = task->getId();
    tasks.try_emplace(id, std::move(task));
    EventHandler::addEvent(HexEvent::makeTaskCreatedEvent(id));
    return id;
}

HexTask* HexTaskManager::getTask(uint64_t id) const {
    if (auto found = tasks.find(id); found != tasks.end()) {
        return found->second.get();
    }
    // Built on the first miss, never stored, announced or removed.
    static HexTask invalidTask(HexTask::NO_TASK, 0, 0, world);
    return &invalidTask;
}

bool HexTaskManager::hasTask(uint64_t id) const { return tasks.contains(id); }

void HexTaskManager::removeTask(uint64_t id) {
    auto found = tasks.find(id);
    if (found == tasks.end()) {
        return;
    }
    HexTask* task = found->second.get();
    if (const auto* multi = dynamic_cast<const HexMultiTask*>(task)) {
        // A copy: the removal of a subtask may reach back into the list.
        const auto subtasks = multi->getAllTasks();
        for (uint64_t subtask : subtasks) {
            removeTask(subtask);
        }
    }
    pendingErasures[id].push_back(EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + ERASE_DELAY_TICKS,
        [this, id](HexEvent*) { eraseTaskDelayed(id); }, subscriptionLabel()));
    EventHandler::addEvent(HexEvent::makeTaskErasedEvent(id));
}

void HexTaskManager::eraseTaskDelayed(uint64_t id) {
    // The first erasure of a task removed twice does the work; the later one
    // would find nothing, so it goes now too. The handles stay alive until
    // this call returns, since one of them is running it.
    std::vector<std::unique_ptr<EventSubscription>> running;
    if (auto pending = pendingErasures.find(id); pending != pendingErasures.end()) {
        running = std::move(pending->second);
        pendingErasures.erase(pending);
    }
    auto found = tasks.find(id);
    if (found == tasks.end()) {
        return;
    }
    std::unique_ptr<HexTask> leaving = std::move(found->second);
    tasks.erase(found);
}

void HexTaskManager::processTaskAbortedEvent(HexEvent* event) {
    removeTask(event->getValue<uint64_t>(HexEvent::TASK_ID));
}
