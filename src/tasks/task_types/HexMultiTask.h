// A job of steps that one creature does in order (fetch the ingredients, then
// craft; pick up a chest, then set it down). It holds the ids of its subtasks,
// ordinary tasks of the task manager, the current one at the front; it takes
// their item claims over so that the items stay reserved for the whole job;
// and when a subtask is aborted it drops it and, unless its steps are
// independent, asks for its own abort. Built by city task creators and
// behaviours: subtasks are handed to the task manager before they are added
// here, and only the multi task enters a pool or queue.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

class EventSubscription;
class HexEvent;

class HexMultiTask : public HexTask {
public:
    HexMultiTask(uint64_t taskClass, uint64_t cityId, HexWorld* world, bool independent);
    ~HexMultiTask() override;

    // Appends the subtask, moves its claims under this task's id and watches
    // its abort requests.
    void addTask(uint64_t subtaskId);
    // The subtasks still to be done, the current one first.
    const std::deque<uint64_t>& getAllTasks() const { return subtasks; }
    // The front subtask; 0 when none is left.
    uint64_t getCurrentTask() const { return subtasks.empty() ? 0 : subtasks.front(); }
    bool isEmpty() const { return subtasks.empty(); }
    // Whether the other steps go on after one failed or was aborted.
    bool areTasksIndependent() const { return independent; }
    // Retires the front subtask (and removes it from the task manager) when it
    // is the one given; the claims it moved here stay.
    void finishCurrentTask(uint64_t subtaskId);

    // Passes on this task's own id, not the argument, to every subtask.
    void overrideClaims(uint64_t newClaimId) override;
    // The place of the first subtask that has one.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    void processTaskAbortedEvent(HexEvent* event);

private:
    bool independent;               // false: a failed or aborted step ends the whole job
    std::deque<uint64_t> subtasks;  // still to be done, the current one at the front
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> abortSubscriptions; // subtask id -> its watch
};
