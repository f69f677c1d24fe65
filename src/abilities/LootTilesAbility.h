// The tile looting ability kind (TYPE LOOT_TILES): breaks a tile of a listed
// type next to the user into the tile type's own loot. Aimed at a tile, it
// takes that tile, or else the one above it (so aiming at the floor under a
// bush works), when its type is in the list and the user reaches it.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;
class HexCreature;

class LootTilesAbility : public HexAbility {
public:
    // tileListId: the tile types the ability loots (0: none).
    LootTilesAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                     uint64_t instanceId, uint64_t tileListId);

    // Reads a LOOT_TILES definition (TILES) and registers its factory, which
    // also prefers targets of the tile list.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getTileListId() const { return tileListId; }

protected:
    // 0 with the cell to loot remembered; 12 when neither cell is within
    // reach, 7 when a reachable one is not of a listed type.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Loots the remembered cell.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    // 0 out of reach (neither the cell nor the one below it), 2 lootable, 1 not.
    int testPosition(const HexCreature* user, const HexCoord& pos) const;

    uint64_t tileListId;
    HexCoord lootPos; // the cell accepted by the last successful check
};
