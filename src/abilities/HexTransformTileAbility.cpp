/*
 * Works in two steps joined by transformPos: the check picks a cell and stores it there, and the
 * execution changes that cell without looking at its own target arguments. A successful check must
 * therefore come before each execution. testPosition grades the candidate cells for the check,
 * using the map that loadDefinition fills from the definition's TRANSFORM lines.
 */
#include "abilities/HexTransformTileAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/TileTargetChoice.h"
#include "creatures/HexCreature.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"

#include <stdexcept>
#include <utility>

HexTransformTileAbility::HexTransformTileAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                 DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                 TransformMap transforms)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), transforms(std::move(transforms)) {}

int HexTransformTileAbility::testPosition(const HexCreature* user, const HexCoord& pos) const {
    HexTerrain* terrain = getWorld()->getTerrain();
    // Reach is tested first, so a cell out of reach scores 0 even when its tile type is in the
    // map.
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(user, pos, terrain)) {
        return 0;
    }
    return transforms.count(terrain->getTile(pos).getTypeId()) != 0 ? 2 : 1;
}

HexAbility::ExecuteCheckResult HexTransformTileAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                           HexFace::Face, uint64_t) {
    // An ability without a world has no creatures or terrain to ask, so the check ends before
    // either is looked up.
    if (getWorld() == nullptr) {
        return INVALID_TARGET_TILE;
    }
    const HexCreature* user = getWorld()->getCreature(executorId);
    return TileTargetChoice::choose(
        targetPos, [this, user](const HexCoord& pos) { return testPosition(user, pos); }, transformPos);
}

void HexTransformTileAbility::execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    HexTerrain* terrain = getWorld()->getTerrain();
    // The tile type is looked up afresh: if the cell has changed since the check to a type without
    // a transform, nothing is set.
    if (auto found = transforms.find(terrain->getTile(transformPos).getTypeId()); found != transforms.end()) {
        terrain->setTile(transformPos, found->second);
    }
}

void HexTransformTileAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    // These are set before the properties are read, so they act as defaults for what the
    // definition leaves out.
    common.targetType = TARGET_GROUND;
    common.cooldown = 200;
    common.usableFromInventory = true;
    TransformMap transforms;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // The handler captures local variables by reference, so it must run before this function
    // returns, as it does in readProperties.
    handlers["TRANSFORM"] = [&](const std::string& value) {
        const std::vector<std::string> tiles = HexFileLoader::splitString(value, ',');
        if (tiles.size() != 2) {
            throw std::runtime_error("Error. Wrong number of parameters for TRANSFORM.");
        }
        const HexTileLibrary* tileLibrary = HexTileLibrary::getInstance();
        // Names become ids here, at load time, so the tile library has to be filled before these
        // definitions are read.
        transforms[tileLibrary->getTileId(tiles[0])] = tileLibrary->getTileId(tiles[1]);
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<HexTransformTileAbility>(library, common, transforms);
}
