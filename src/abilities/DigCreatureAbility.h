// An ability that brings a creature of one type out of a diggable tile next
// to its user (TYPE DIG_CREATURE), such as a worm out of the soil: the tile
// must be within the user's reach, free of creatures, walkable and of a type
// in the ability's tile list, which is also the list the target resolver
// prefers. An effect plays on the tile.
//
// Main thread only (the framework's use).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class DigCreatureAbility : public HexAbility {
public:
    DigCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t instanceId, uint64_t creatureTypeId, uint64_t tileListId,
                       uint64_t effectId);

    // Reads a DIG_CREATURE definition (CREATURE, TILES, EFFECT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getCreatureTypeId() const { return creatureTypeId; }
    uint64_t getTileListId() const { return tileListId; }
    uint64_t getEffectId() const { return effectId; }

protected:
    // "You can't reach there" out of reach, "You can't dig there" for a tile
    // that is taken, not walkable or not in the list.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t creatureTypeId; // 0 creates nothing
    uint64_t tileListId;     // the tile types that can be dug
    uint64_t effectId;       // on the tile; 0 none
};
