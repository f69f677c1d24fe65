/*
 * Creates one creature near the user by trying a fixed list of column offsets in order and taking
 * the first fit cell. The targeted position is ignored; the search starts from where the user
 * stands.
 */
#include "abilities/SpawnCreatureAbility.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

SpawnCreatureAbility::SpawnCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                           DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                           uint64_t creatureTypeId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), creatureTypeId(creatureTypeId) {}

const std::vector<HexCoord2d>& SpawnCreatureAbility::getSpawnOffsets() {
    // Built on first use and shared by all instances: 1 + 6 + 12 + 18 + 24 = 61 offsets. Their
    // order decides which cell wins.
    static const std::vector<HexCoord2d> offsets = HexCoord2d::generateAreaCoords(4, HexCoord2d(0, 0));
    return offsets;
}

void SpawnCreatureAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexWorld* world = getWorld();
    const HexCreature* user = world->getCreature(executorId);
    // An unknown user is recognised by comparing with the invalid creature, not with null.
    if (creatureTypeId == 0 || user == HexCreature::getInvalidCreature()) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    const HexCoord origin = user->getPos();
    for (const HexCoord2d& offset : getSpawnOffsets()) {
        const HexCoord cell = origin + HexCoord(offset);
        if (terrain->getTile(cell).isFree() && terrain->isTileWalkable(cell)) {
            world->createCreature(creatureTypeId, cell);
            // Stops after the first fit cell, so a use makes at most one creature.
            return;
        }
    }
}

void SpawnCreatureAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    loadCreatureNameDefinition<SpawnCreatureAbility>(library, entries, TARGET_SELF);
}
