/*
 * Grows randomly chosen plants on cells around the user. A use only schedules: the shared raise
 * code receives two callbacks, one that plays the effect announcing a cell and one that does the
 * planting there. Whether a cell can take a plant is decided when its planting callback runs, so a
 * cell that was announced may still stay empty. The definition supplies the candidate plants, the
 * tiles and both effects.
 */
#include "abilities/PlantRaiseAbility.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "abilities/GenericRaiseAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/RaiseDefinition.h"
#include "events/SubscriptionLabel.h"
#include "plants/HexPlantLibrary.h"
#include "plants/HexPlantManager.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

namespace {

// One step up; subtracting it from a cell gives the cell directly below.
constexpr HexCoord UP(0, 0, 1);

} // namespace

PlantRaiseAbility::PlantRaiseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                     uint64_t iconId, uint64_t instanceId, uint64_t raiseEffect,
                                     uint64_t preRaiseEffect, const std::vector<RaisePlantDef>& plants,
                                     const std::vector<RaiseTileDef>& tiles)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), raiseEffect(raiseEffect),
      preRaiseEffect(preRaiseEffect), plantDefs(plants), tileDefs(tiles) {}

// Both callbacks capture this, and the schedule is kept in this ability's pending member. The
// user's id is bound here because the planting callback is otherwise given only a cell.
void PlantRaiseAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // The line runs to the cell itself, not to the one above it.
    GenericRaiseAbility::scheduleAroundUser(
        *this, pending, executorId, tileDefs, BeamPhaseSchedule::RaiseSightEnd::CELL, preRaiseEffect,
        [this](const HexCoord& cell) { startPreEffect(cell); },
        [this, executorId](const HexCoord& cell) { startRaise(executorId, cell); }, subscriptionLabel());
}

void PlantRaiseAbility::startPreEffect(const HexCoord& cell) { triggerEffect(cell, 0, preRaiseEffect); }

void PlantRaiseAbility::startRaise(uint64_t, const HexCoord& cell) {
    HexWorld* world = getWorld();
    HexTerrain* terrain = world->getTerrain();
    // The bounds tests stand first so that getTile is reached only for cells inside the terrain.
    // The cell below is tested as well because its tile is read further down. Anything but air in
    // the cell stops the planting.
    if (!terrain->checkInBounds(cell) || !terrain->checkInBounds(cell - UP) ||
        terrain->getTile(cell).getTypeId() != HexTileLibrary::getInstance()->getAirTileId()) {
        return;
    }
    // Without plants there is nothing to draw from: nothing grows.
    if (plantDefs.empty()) {
        return;
    }
    // Both ends of the range can be drawn, hence size minus one: three entries give an index from
    // 0 to 2. Entries are drawn with equal weight, so a plant listed twice is twice as likely.
    const int32_t index = HexRandom::getUniformInt(0, static_cast<int32_t>(plantDefs.size()) - 1);
    const uint64_t plantId = plantDefs[static_cast<std::size_t>(index)].plant_id;
    // An entry with plant id 0 still takes part in the draw; when it comes up, this cell gets
    // nothing and no other entry is tried.
    if (plantId == 0) {
        return;
    }
    const HexPlantLibrary::PlantDef& plant = HexPlantLibrary::getInstance()->getPlantDef(plantId);
    const uint64_t firstStage = plant.tiles.empty() ? 0 : plant.tiles.front().tile_id;
    // A first stage that creatures can pass is planted without looking at the tile below. Any
    // other first stage needs that tile to satisfy isTileClear.
    if (HexTileLibrary::getInstance()->getTileTypeProperty(firstStage, HexTile::PASSABLE_CREATURES) != 1 &&
        !GenericRaiseAbility::isTileClear(terrain->getTile(cell - UP))) {
        return;
    }
    world->getPlantManager()->addPlant(cell, plantId, 0);
    // Reached only after a plant was added, so the raise effect never plays on a cell that was
    // turned down.
    triggerEffect(cell, 0, raiseEffect);
}

// Reads "name", "name,stage" or "name,stage,extra". Without a stage the plant's last one is used.
PlantRaiseAbility::RaisePlantDef PlantRaiseAbility::readPlantDef(const std::string& value) {
    const std::vector<std::string> parts = HexFileLoader::splitString(value, ',');
    const std::string name = parts.empty() ? std::string() : parts[0];
    const HexPlantLibrary* plants = HexPlantLibrary::getInstance();
    RaisePlantDef plant;
    plant.plant_id = plants->getPlantId(name);
    // Stages count from 0, so a plant with four tiles has 3 as its highest, and a written stage of
    // 9 is lowered to 3 with a warning. A plant without tiles gives -1.
    const int32_t highest = static_cast<int32_t>(plants->getPlantDef(plant.plant_id).tiles.size()) - 1;
    plant.target_stage = highest;
    if (parts.size() > 1) {
        plant.target_stage = std::stoi(parts[1]);
        if (plant.target_stage > highest) {
            DiagnosticLine::warning("PlantRaiseAbility", __LINE__).value("target_stage", plant.target_stage)
                << " larger than maximum for plant " << name;
            plant.target_stage = highest;
        }
    }
    if (parts.size() > 2) {
        plant.extra_value = std::stoi(parts[2]);
    }
    return plant;
}

void PlantRaiseAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    common.usableFromInventory = true;
    uint64_t raiseEffect = 0;
    uint64_t preRaiseEffect = 0;
    std::vector<RaisePlantDef> plants;
    std::vector<RaiseTileDef> tiles;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    RaiseDefinition::addEffectHandlers(handlers, raiseEffect, preRaiseEffect);
    // Each PLANT entry adds one candidate, duplicates included, instead of replacing the one
    // before.
    handlers["PLANT"] = [&plants](const std::string& value) { plants.push_back(readPlantDef(value)); };
    addRaiseTileHandler(handlers, tiles);
    HexAbilityLibrary::readProperties(entries, handlers);

    // The factory holds its own copies of the plant and tile lists, since the local vectors end
    // with this function.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability =
            std::make_unique<PlantRaiseAbility>(world, typeId, common.targetType, common.delayGroup, common.icon,
                                                instanceId, raiseEffect, preRaiseEffect, plants, tiles);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
