/*
 * Runs a queue of subtask ids from front to back. A subtask enters at the back, with its claims
 * moved and its abort requests watched, and leaves either by being finished at the front or by an
 * abort event at any position. Both exits drop the watch and take the subtask out of the task
 * manager, so the queue and the watches have to change together.
 */
#include "tasks/task_types/HexMultiTask.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "tasks/HexTaskManager.h"

#include <algorithm>

HexMultiTask::HexMultiTask(uint64_t taskClass, uint64_t cityId, HexWorld* world, bool independent)
    : HexTask(MULTI_TASK, taskClass, cityId, world), independent(independent) {}

HexMultiTask::~HexMultiTask() = default;

void HexMultiTask::addTask(uint64_t subtaskId) {
    subtasks.push_back(subtaskId);
    // A subtask the task manager no longer holds has no claims to move, and
    // the placeholder that stands for it is never written to.
    if (HexTaskManager* tasks = world->getTaskManager(); tasks != nullptr && tasks->hasTask(subtaskId)) {
        tasks->getTask(subtaskId)->overrideClaims(id);
    }
    abortSubscriptions[subtaskId] = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::TASK_ABORT_REQUEST_EVENT, HexEvent::TASK_ID, subtaskId,
        [this](HexEvent* event) { processTaskAbortedEvent(event); }, subscriptionLabel());
}

void HexMultiTask::finishCurrentTask(uint64_t subtaskId) {
    // Only the front may be finished, so a late or repeated call changes nothing: with 7, 8
    // queued, finishing 8 is ignored, finishing 7 leaves 8 in front, and finishing 7 again does
    // nothing.
    if (subtasks.empty() || subtasks.front() != subtaskId) {
        return;
    }
    abortSubscriptions.erase(subtaskId);
    subtasks.pop_front();
    if (HexTaskManager* tasks = world->getTaskManager()) {
        tasks->removeTask(subtaskId);
    }
}

void HexMultiTask::overrideClaims(uint64_t newClaimId) {
    HexTask::overrideClaims(newClaimId);
    HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr) {
        return;
    }
    for (uint64_t subtaskId : subtasks) {
        if (tasks->hasTask(subtaskId)) {
            // The argument reaches only the base class. Subtask claims stay under this task's id,
            // the same one addTask gave them.
            tasks->getTask(subtaskId)->overrideClaims(id);
        }
    }
}

std::optional<HexCoord> HexMultiTask::getTaskPos() const {
    const HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr) {
        return std::nullopt;
    }
    for (uint64_t subtaskId : subtasks) {
        // A step without a place is passed over, so the answer can belong to a later step: a tool
        // fetch followed by digging a tile gives the tile.
        if (std::optional<HexCoord> pos = tasks->getTask(subtaskId)->getTaskPos()) {
            return pos;
        }
    }
    return std::nullopt;
}

std::string HexMultiTask::getDescription() const { return "HexMultiTask"; }

void HexMultiTask::processTaskAbortedEvent(HexEvent* event) {
    const uint64_t subtaskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    auto found = std::find(subtasks.begin(), subtasks.end(), subtaskId);
    // An id that has already left the queue is ignored, so a repeated request neither removes the
    // task again nor asks for another abort of the whole job.
    if (found == subtasks.end()) {
        return;
    }
    subtasks.erase(found);
    // This handler runs from the handle being dropped; the bus keeps the
    // callable alive until the dispatch ends.
    abortSubscriptions.erase(subtaskId);
    if (HexTaskManager* tasks = world->getTaskManager()) {
        tasks->removeTask(subtaskId);
    }
    // With dependent steps the loss of any one, not just the front, ends the job. The request is
    // posted as an event for this task's own id, not carried out here.
    if (!independent) {
        EventHandler::addEvent(HexEvent::makeTaskAbortRequestEvent(id));
    }
}
