#include "plants/HexPlantManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "plants/HexPlantLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <string>

HexPlantManager::HexPlantManager(HexWorld* world)
    : world(world), air_tile_id(HexTileLibrary::getInstance()->getAirTileId()) {}

HexPlantManager::~HexPlantManager() = default;

void HexPlantManager::addPlant(const HexCoord& pos, uint64_t plantId, int32_t startStage) {
    const HexPlantLibrary::PlantDef& plant = HexPlantLibrary::getInstance()->getPlantDef(plantId);
    const uint64_t below = world->getTerrain()->getTile(pos + HexCoord(0, 0, -1)).getTypeId();
    if (HexTileListLibrary::getInstance()->getTileList(plant.substrate_tile_list_id).count(below) == 0) return;
    plants[pos] = PlantInfo{plantId, startStage, 0};
    growPlant(pos, true);
    const uint64_t firstStage = plant.tiles.empty() ? 0 : plant.tiles.front().tile_id;
    EventHandler::addEvent(HexEvent::makePlantPlantedEvent(pos, firstStage));
}

void HexPlantManager::dropPlant(const HexCoord& pos) {
    plants.erase(pos);
    // The handle may be the one now firing; the bus allows dropping it.
    growth_subscriptions.erase(pos);
}

void HexPlantManager::growPlant(const HexCoord& pos, bool first) {
    auto found = plants.find(pos);
    if (found == plants.end()) return;
    PlantInfo& info = found->second;
    const std::vector<HexPlantLibrary::PlantTileDef>& stages =
        HexPlantLibrary::getInstance()->getPlantDef(info.plant_id).tiles;
    const int32_t i = info.current_tile;
    // A restored plant past its last stage (or an unknown plant) has nothing to write.
    if (i < 0 || static_cast<size_t>(i) >= stages.size()) {
        dropPlant(pos);
        return;
    }
    const uint64_t expected = (first || i <= 0) ? air_tile_id : stages[static_cast<size_t>(i - 1)].tile_id;
    HexTerrain* terrain = world->getTerrain();
    if (terrain->getTile(pos).getTypeId() != expected) {
        dropPlant(pos);
        return;
    }
    const HexPlantLibrary::PlantTileDef& stage = stages[static_cast<size_t>(i)];
    terrain->setTile(pos, stage.tile_id);
    info.current_tile = i + 1;
    if (static_cast<size_t>(i + 1) < stages.size()) {
        // A negative time in the file is kept in the unsigned field; read it
        // back as signed, and never schedule into the past.
        int64_t delay = static_cast<int32_t>(stage.growth_time);
        if (stage.growth_variation > 1) {
            const int32_t spread = static_cast<int32_t>(delay / 10);
            delay += static_cast<int64_t>(stage.growth_variation) * HexRandom::getUniformInt(-spread, spread);
        }
        if (delay < 0) delay = 0;
        if (delay == 0) delay = 1;
        const uint32_t tick = TickHandler::getInstance()->getTick() + static_cast<uint32_t>(delay);
        info.growth_tick = static_cast<int32_t>(tick);
        subscribeGrowth(pos, tick, subscriptionLabel());
    } else {
        dropPlant(pos);
        EventHandler::addEvent(HexEvent::makePlantGrownEvent(pos, stage.tile_id));
    }
}

void HexPlantManager::subscribeGrowth(const HexCoord& pos, uint32_t tick, std::string_view label) {
    std::unique_ptr<EventSubscription> handle = EventHandler::subscribeToTickEvent(
        tick, [this, pos](HexEvent* event) { processTickEvent(event, pos); }, label);
    // Replacing drops the old handle (possibly the one now firing), which unsubscribes it.
    growth_subscriptions[pos] = std::move(handle);
}

void HexPlantManager::processTickEvent(HexEvent*, const HexCoord& pos) { growPlant(pos, false); }

void HexPlantManager::loadPlant(const HexCoord& pos, const PlantInfo& info) {
    plants[pos] = info;
    // A tick already past would never come, and the current one would fire
    // inside the subscription: such a plant grows on the next tick.
    const uint32_t now = TickHandler::getInstance()->getTick();
    const auto saved = static_cast<uint32_t>(info.growth_tick);
    subscribeGrowth(pos, saved > now ? saved : now + 1, subscriptionLabel());
}
