// Use an ability of a given type on a creature (heal, bless, tame). Claims
// nothing. Watches its target like the kill task: when the creature is taken
// off the terrain the task asks for its own abort 20 ticks later.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"
#include "tasks/task_types/HexTaskTargetWatcher.h"

#include <cstdint>

class HexUseAbilityTypeOnCreatureTask : public HexTask {
public:
    HexUseAbilityTypeOnCreatureTask(uint64_t taskClass, uint64_t cityId, uint64_t abilityTypeId,
                                    uint64_t targetCreatureId, HexWorld* world);
    ~HexUseAbilityTypeOnCreatureTask() override;

    // The target's current position, so the task follows it.
    std::optional<HexCoord> getTaskPos() const override;
    std::string getDescription() const override;

    void processTargetRemovedEvent(HexEvent* event);

    uint64_t abilityTypeId;    // the ability type to use
    uint64_t targetCreatureId; // the creature it is used on

private:
    HexTaskTargetWatcher::Subscriptions subscriptions; // the target watch, then one per pending abort request
};
