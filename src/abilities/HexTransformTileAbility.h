// The tile transforming ability kind (TYPE TRANSFORM_TILES): turns a tile
// next to the user into another tile type, by a map from the tile type it
// changes to the type it becomes. Aimed at a tile, it takes that tile, or
// else the one above it, when its type is in the map and the user reaches
// the cell itself.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <map>

class HexAbilityLibrary;
class HexCreature;

class HexTransformTileAbility : public HexAbility {
public:
    // tile type id -> the tile type id it becomes
    using TransformMap = std::map<uint64_t, uint64_t>;

    HexTransformTileAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                            uint64_t iconId, uint64_t instanceId, TransformMap transforms);

    // Reads a TRANSFORM_TILES definition (TRANSFORM: tile, new tile;
    // repeatable, a later line for the same tile wins) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const TransformMap& getTransforms() const { return transforms; }

protected:
    // 0 with the cell remembered; 12 when neither cell is within reach, 7
    // when a reachable one has no transform.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Sets the remembered cell to the mapped tile type.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    // 0 out of reach, 2 transformable, 1 not.
    int testPosition(const HexCreature* user, const HexCoord& pos) const;

    TransformMap transforms;
    HexCoord transformPos; // the cell accepted by the last successful check
};
