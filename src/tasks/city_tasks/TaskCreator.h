// The base of the city task creators. A creator watches one city and feeds
// the city's task pool with tasks of one kind of work; the pool owns its
// creators through this base and keeps them under their id, and the city task
// loader appends the conditions of the creator's definition entry after
// construction. A creator makes tasks only while all its conditions hold.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TaskCreator {
public:
    // A condition bound to one city; checked once per pass of the creator.
    using Condition = std::function<bool()>;

    virtual ~TaskCreator();
    TaskCreator(const TaskCreator&) = delete;
    TaskCreator& operator=(const TaskCreator&) = delete;

    // Called when a task the creator made is removed from the task manager,
    // while the task can still be read there. The base does nothing.
    virtual void validateFinishedTask(uint64_t taskId);

    // Evaluates the conditions in list order and stops at the first that
    // fails (the later ones are not evaluated); true for an empty list.
    bool checkConditions() const;

    uint64_t id;                       // unique; the pool keeps its creators under it
    std::vector<Condition> conditions; // appended by the loader; empty: never held back

protected:
    // Draws the id as the first act of every creator's construction.
    TaskCreator();
};
