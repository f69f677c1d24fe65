// An ability that creates a creature of one type on the targeted cell (TYPE
// SPAWN_AT_POS). The cell must lie inside the terrain, be walkable and free of
// creatures: a creature is never made off the map, inside the ground or on top
// of another one. A creature name that names no type creates nothing.
//
// Main thread only (the framework's use).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class SpawnAtPosAbility : public HexAbility {
public:
    SpawnAtPosAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                      uint64_t iconId, uint64_t instanceId, uint64_t creatureTypeId);

    // Reads a SPAWN_AT_POS definition (CREATURE) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getCreatureTypeId() const { return creatureTypeId; }

protected:
    // "You can't use this on targeted tile" for a cell off the terrain, not
    // walkable or taken by a creature.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t creatureTypeId; // 0 creates nothing
};
