// Building (TYPE BUILD): the user places one tile of a fixed type on the
// targeted tile, or next to it across the targeted face, when the targeted
// tile is within range and no creature stands on it. The built cell always
// gets a trigger-effect event, also without a visual effect (id 0).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>

class HexAbilityLibrary;

class BuildAbility : public HexAbility {
public:
    BuildAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                 uint64_t instanceId, uint64_t effectId, int32_t tileType, int32_t maxRange, int32_t heightOffset);

    // Reads a BUILD definition (EFFECT, TILE_TYPE, MAX_RANGE, HEIGHT_OFFSET)
    // and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The cell a use builds on: the targeted cell, or with a height offset the
    // cell across the face (top one up, bottom one down, a side face one column
    // over; any other face leaves it).
    HexCoord getBuildPos(const HexCoord& targetPos, HexFace::Face face) const;

    uint64_t getEffectId() const { return effectId; }
    int32_t getTileType() const { return tileType; }
    int32_t getMaxRange() const { return maxRange; }
    int32_t getHeightOffset() const { return heightOffset; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t effectId;    // played at the built cell
    int32_t tileType;     // tile type id placed
    int32_t maxRange;     // in columns or levels from the user
    int32_t heightOffset; // 0: the targeted tile itself is replaced
};
