// Fetch a tool: an item that carries an ability of the given type. The first
// step of the extraction, tile-use and hunting jobs that need a tool. It names
// no item, so it claims and watches nothing and has no place.
// Main thread only.
#pragma once

#include "tasks/HexTask.h"

#include <cstdint>

class HexPickItemWithAbilityTask : public HexTask {
public:
    HexPickItemWithAbilityTask(uint64_t taskClass, uint64_t cityId, uint64_t abilityTypeId, HexWorld* world);

    std::string getDescription() const override;

    uint64_t abilityTypeId; // the tool must carry an ability of this type
};
