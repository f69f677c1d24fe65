// What the two task-executing behaviours share: holding at most one task,
// driving it through the executor its type calls for, announcing its
// assignment, start and finish, and wanting to run (score 1) exactly while a
// task is held. The brain may run a behaviour of higher priority meanwhile;
// the executor then waits, unstarted or stopped, until the brain starts this
// one again. An executor's report ends the task one tick later (the last
// report before that tick decides): TASK_FINISHED_EVENT, the removal of the
// task, then at once a look for the next one. A held task that the task
// manager erases ends the same way as failed; the creature's death asks for
// the held task's abort. Destroying the behaviour (a brain swapped, as when a
// creature is enslaved or released) asks for the held task's abort too.
//
// The two kinds differ in where a task comes from (takeTask), the city they
// announce, when they look again after finding nothing, and one debug line.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"
#include "tasks/TaskExecutor.h"

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;

class BehaviorExecuteTasks : public HexBehavior {
public:
    ~BehaviorExecuteTasks() override;

    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getDebugDetail() const override;

    // The held task; 0 when none.
    uint64_t getCurrentTaskId() const { return currentTaskId; }

    // Takes a task when none is held, then reports the score.
    void checkTasks();
    void taskFinished(uint64_t taskId, TaskExecutor::TaskResult result);
    void processFinishTaskTickEvent(TaskExecutor::TaskResult result);
    void processDeathEvent(HexEvent* event);

protected:
    explicit BehaviorExecuteTasks(HexWorld* world);

    // Takes the next task out of its source; 0 when there is none.
    virtual uint64_t takeTask() = 0;
    // The city announced with the task and given to its executor.
    virtual uint64_t getTaskCityId() const = 0;
    // Called after a check that found nothing.
    virtual void nothingFound() {}
    // The third debug line, without its line break.
    virtual std::string getSourceDebugLine() const = 0;

private:
    void setupNewTask();

    int score = -1;
    bool active = false;        // between start and stop
    uint64_t currentTaskId = 0; // 0 while no task is held
    std::unique_ptr<TaskExecutor> executor;
    std::unique_ptr<EventSubscription> finishSubscription; // the pending finish one-shot
    std::unique_ptr<EventSubscription> eraseSubscription;  // TASK_ERASED_EVENT of the held task
    uint32_t startedTick = 0;                              // tick of the last start
    uint32_t stoppedTick = 0;                              // tick of the last stop
    uint32_t assignedTick = 0;                             // tick of the last task set-up
    uint32_t finishTick = 0;                               // tick at which the last finish is due
};
