// Carries out a drop task: walks the creature to the target tile and drops
// the task's item there, or another carried item of its type when that one
// left the creature. A target it may not drop on (blocked by tile items or a
// creature) is cleared first: the tile items are dragged away (and picked up
// too for an item that carries a container); after 10 tries the creature
// steps aside, and after 20 the task is aborted and the item dropped at the
// creature's feet. Built by the executor maker.
// Main thread only.
#pragma once

#include "tasks/executors/OnLocationExecutor.h"

class DropItemsExecutor : public OnLocationExecutor {
public:
    // Clearing tries after which the creature steps aside, and after which
    // the task is given up.
    static constexpr int32_t STEP_ASIDE_ATTEMPTS = 9;
    static constexpr int32_t MAX_ATTEMPTS = 20;

    DropItemsExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                      ResultCallback resultCallback);

    void updateState() override;
    // Drops the item at the creature's feet, then the common abort.
    void abortTask() override;

    uint64_t getCurrentItemId() const { return currentItemId; }
    int32_t getAttempts() const { return attempts; }

private:
    uint64_t currentItemId = 0; // the task's item, or a carried item of its type that took its place
    uint64_t itemTypeId = 0;    // the task item's type, read at construction so it outlives the item
    int32_t attempts = 0;       // clearing tries so far
};
