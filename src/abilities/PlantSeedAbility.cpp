/*
 * Judges whether a seed may be planted on a targeted tile and, on use, adds the plant one level
 * above that tile and asks for the seed item to be consumed. The use repeats none of the tests, so
 * it relies on the check having passed just before. Both steps share the plant id read from the
 * definition and the same one-level offset, so the cell tested for air is the cell that gets the
 * plant.
 */
#include "abilities/PlantSeedAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "plants/HexPlantLibrary.h"
#include "plants/HexPlantManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <string>

namespace {

constexpr HexCoord ONE_UP(0, 0, 1);

} // namespace

PlantSeedAbility::PlantSeedAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t plantId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), plantId(plantId) {}

HexAbility::ExecuteCheckResult PlantSeedAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                    HexFace::Face, uint64_t) {
    HexTerrain* terrain = getWorld()->getTerrain();
    // Executor 0 stands for no creature, so the reach test is skipped and the ground alone
    // decides.
    if (executorId != 0 && !HexTerrainReachabilityCalculator::isPosReachableToCreature(
                               getWorld()->getCreature(executorId), targetPos, terrain)) {
        return CANNOT_REACH;
    }
    const HexTile ground = terrain->getTile(targetPos);
    const uint64_t substrate = HexPlantLibrary::getInstance()->getPlantDef(plantId).substrate_tile_list_id;
    const bool onSubstrate = HexTileListLibrary::getInstance()->getTileList(substrate).count(ground.getTypeId()) != 0;
    const bool airAbove = terrain->getTile(targetPos + ONE_UP).getTypeId() == HexTileLibrary::getInstance()->getAirTileId();
    // The two tiles answer different questions: for a target at level 5, the tile at 5 must be
    // substrate and free, while the tile at 6 must be air.
    if (onSubstrate && ground.isFree() && airAbove) {
        return CAN_EXECUTE;
    }
    return CANNOT_PLANT_HERE;
}

void PlantSeedAbility::execute_custom(uint64_t, HexCoord targetPos, HexFace::Face, uint64_t) {
    getWorld()->getPlantManager()->addPlant(targetPos + ONE_UP, plantId, 0);
    // The item-use handler removes the seed that carries this ability.
    EventHandler::addEvent(HexEvent::makeConsumeItemFromAbilityRequestEvent(getId(), 0));
}

void PlantSeedAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_GROUND;
    common.usableFromInventory = true;
    // Stays 0 when the definition has no PLANT line.
    uint64_t plantId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // Plants are loaded before abilities, so the name resolves now.
    handlers["PLANT"] = [&plantId](const std::string& text) {
        plantId = HexPlantLibrary::getInstance()->getPlantId(text);
    };
    // The handlers write into the locals above through references, so this has to run before the
    // values are handed to the factory.
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<PlantSeedAbility>(library, common, plantId);
}
