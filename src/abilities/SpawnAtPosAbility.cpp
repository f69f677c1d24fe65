/*
 * Creates a creature on the targeted cell. The check decides whether the cell is fit, and the
 * execution relies on that and tests only the creature type. Loading is shared with
 * SpawnCreatureAbility and differs in the target type.
 */
#include "abilities/SpawnAtPosAbility.h"

#include "HexWorld.h"
#include "abilities/SpawnCreatureAbility.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

SpawnAtPosAbility::SpawnAtPosAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                     uint64_t iconId, uint64_t instanceId, uint64_t creatureTypeId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), creatureTypeId(creatureTypeId) {}

HexAbility::ExecuteCheckResult SpawnAtPosAbility::can_execute_custom(uint64_t, HexCoord targetPos, HexFace::Face,
                                                                     uint64_t) {
    HexTerrain* terrain = getWorld()->getTerrain();
    // The bounds test comes first, so that a cell off the terrain is never looked up as a tile.
    if (!terrain->checkInBounds(targetPos) || !terrain->getTile(targetPos).isFree() ||
        !terrain->isTileWalkable(targetPos)) {
        return INVALID_TARGET_TILE;
    }
    return CAN_EXECUTE;
}

void SpawnAtPosAbility::execute_custom(uint64_t, HexCoord targetPos, HexFace::Face, uint64_t) {
    // The check does not look at the type, so a use with type 0 is still accepted and simply
    // creates nothing.
    if (creatureTypeId != 0) {
        getWorld()->createCreature(creatureTypeId, targetPos);
    }
}

void SpawnAtPosAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    SpawnCreatureAbility::loadCreatureNameDefinition<SpawnAtPosAbility>(library, entries, TARGET_GROUND);
}
