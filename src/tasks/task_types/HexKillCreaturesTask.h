// Kill a creature (defence against attackers and thieves, hunting). Claims
// nothing. Watches its target: when the creature is taken off the terrain
// (which also happens when it is destroyed) the task asks for its own abort
// 20 ticks later; a death that leaves the body on the terrain does not count.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include <cstdint>

class HexKillCreaturesTask : public HexTask {
public:
    HexKillCreaturesTask(uint64_t taskClass, uint64_t cityId, uint64_t targetCreatureId, HexWorld* world);
    ~HexKillCreaturesTask() override;

    // The target's current position, so the task follows it.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    void processTargetDestroyedEvent(HexEvent* event);

    uint64_t targetCreatureId; // the creature to kill

private:
    HexTaskTargetWatcher::Subscriptions subscriptions; // the target watch, then one per pending abort request
};
