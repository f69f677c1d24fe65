/*
 * Finds which cell near the aimed position can be looted and passes it to the world's tile loot
 * manager. The check rates candidate cells with testPosition and leaves the accepted one in
 * lootPos; the use then reads only lootPos and ignores its own arguments, so it depends on a
 * successful check having come first.
 */
#include "abilities/LootTilesAbility.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/TileTargetChoice.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileListLibrary.h"
#include "terrain/HexTileLootManager.h"

LootTilesAbility::LootTilesAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t tileListId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), tileListId(tileListId) {}

int LootTilesAbility::testPosition(const HexCreature* user, const HexCoord& pos) const {
    HexTerrain* terrain = getWorld()->getTerrain();
    // A cell also counts as reachable when the cell one level below it is: (2, 3, 5) passes if
    // either (2, 3, 5) or (2, 3, 4) can be reached.
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(user, pos, terrain) &&
        !HexTerrainReachabilityCalculator::isPosReachableToCreature(user, pos - HexCoord(0, 0, 1), terrain)) {
        return 0;
    }
    const std::set<uint64_t>& lootable = HexTileListLibrary::getInstance()->getTileList(tileListId);
    // The rating keeps "reachable but not listed" (1) apart from "out of reach" (0), which lets
    // the caller report different refusals.
    return lootable.count(terrain->getTile(pos).getTypeId()) != 0 ? 2 : 1;
}

HexAbility::ExecuteCheckResult LootTilesAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                    HexFace::Face, uint64_t) {
    if (getWorld() == nullptr) {
        return INVALID_TARGET_TILE;
    }
    const HexCreature* user = getWorld()->getCreature(executorId);
    // The chooser gets the rating as a callback and lootPos as its output, so the cell that was
    // accepted is the one the use will loot.
    return TileTargetChoice::choose(
        targetPos, [this, user](const HexCoord& pos) { return testPosition(user, pos); }, lootPos);
}

void LootTilesAbility::execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    if (HexTileLootManager* loot = getWorld()->getTileLootManager()) {
        loot->lootTile(lootPos, 0);
    }
}

void LootTilesAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_GROUND;
    common.cooldown = 200;
    common.usableFromInventory = true;
    // Without a TILES entry this stays 0.
    uint64_t tileListId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["TILES"] = [&](const std::string& value) {
        tileListId = HexTileListLibrary::getInstance()->getTileListId(value);
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    // Captures by value, because the factory is called after this function's locals are gone. It
    // is written out here because each new ability also needs its preferred target list set, from
    // the same tile list that the check uses.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<LootTilesAbility>(world, typeId, common.targetType, common.delayGroup,
                                                          common.icon, instanceId, tileListId);
        ability->setPreferredTargetList(tileListId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
