// The rope pulling ability kind (TYPE ROPE_PULL): aimed at a side face of a
// tile, it pulls the topmost item of the column beyond that face (the whole
// stack) to the user's cell, unless the item is unmovable furniture.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;
class HexItem;

class RopePullAbility : public HexAbility {
public:
    RopePullAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                    uint64_t instanceId);

    // Reads a ROPE_PULL definition (common keys only) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The top item of the highest tile of the column that holds items; 0 none.
    uint64_t findTopItemInColumn(const HexCoord2d& column) const;
    static bool isItemMovable(const HexItem* item);

protected:
    // 7 for a face that is no side face (0 to 5) or a column off the grid;
    // 12 when the user cannot reach the column at its own height; 8 without
    // an item; 16 for an unmovable one; else 0.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Moves the top item's whole stack to the user, facing the user's way.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;
};
