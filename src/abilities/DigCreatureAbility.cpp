/*
 * Checks that a tile can be dug, then creates the configured creature on it and queues an effect
 * there. The check and the execution are separate: execution repeats none of the tests and relies
 * on the check having passed for the same position. Loading collects the names and ids of a
 * definition and leaves a factory that builds instances from them.
 */
#include "abilities/DigCreatureAbility.h"

#include "HexWorld.h"
#include "abilities/CommonAbilityProperties.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileListLibrary.h"

#include <string>

DigCreatureAbility::DigCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                       DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                       uint64_t creatureTypeId, uint64_t tileListId, uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), creatureTypeId(creatureTypeId),
      tileListId(tileListId), effectId(effectId) {}

// Reach is tested first, so a distant tile that is also undiggable reports CANNOT_REACH. The
// remaining three conditions share one result, which means the caller can't tell an occupied tile
// from one of the wrong type.
HexAbility::ExecuteCheckResult DigCreatureAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                      HexFace::Face, uint64_t) {
    HexTerrain* terrain = getWorld()->getTerrain();
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(getWorld()->getCreature(executorId), targetPos,
                                                                    terrain)) {
        return CANNOT_REACH;
    }
    const HexTile tile = terrain->getTile(targetPos);
    if (tile.isFree() && terrain->isTileWalkable(targetPos) &&
        HexTileListLibrary::getInstance()->getTileList(tileListId).count(tile.getTypeId()) != 0) {
        return CAN_EXECUTE;
    }
    return CANNOT_DIG_THERE;
}

// The effect event is queued even when the creature type is 0 and nothing is created. Its target
// id of 0 ties the effect to the position and not to a creature.
void DigCreatureAbility::execute_custom(uint64_t, HexCoord targetPos, HexFace::Face, uint64_t) {
    if (creatureTypeId != 0) {
        getWorld()->createCreature(creatureTypeId, targetPos);
    }
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(targetPos, 0, effectId));
}

void DigCreatureAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    // These start values are set before the properties are read, so a definition needs to name
    // only what differs from them.
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_GROUND);
    common.usableFromInventory = true;
    std::string creature;
    uint64_t tileListId = 0;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // The creature is kept as a name while the tile list below becomes an id at once, so tile
    // lists must be known when this definition loads.
    handlers["CREATURE"] = [&creature](const std::string& value) { creature = HexFileLoader::trim(value); };
    handlers["TILES"] = [&tileListId](const std::string& value) {
        tileListId = HexTileListLibrary::getInstance()->getTileListId(HexFileLoader::trim(value));
    };
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // The creature name is looked up each time the factory runs, so creature types have to be
        // registered by the first instance and not already at load time.
        auto ability = std::make_unique<DigCreatureAbility>(
            world, typeId, common.targetType, common.delayGroup, common.icon, instanceId,
            HexCreatureLibrary::getInstance()->getCreatureId(creature), tileListId, effectId);
        ability->setPreferredTargetList(tileListId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
