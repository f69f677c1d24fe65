// Keeps the plants of a world growing: one record per cell, each advanced on
// a one-shot tick subscription of its own. Planting writes the first stage
// into the cell; each later stage is written when the previous one's time is
// up, and when the last stage is written the plant is full-grown and no
// longer tracked. A cell found changed at a growth step (something else wrote
// it) ends the plant silently. Saved games restore plants with loadPlant.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexPlantManager {
public:
    struct PlantInfo {
        uint64_t plant_id = 0;
        int32_t current_tile = 0; // stages already written (index of the next one)
        int32_t growth_tick = 0;  // tick of the next stage; 0 before the first
    };

    explicit HexPlantManager(HexWorld* world);
    virtual ~HexPlantManager();
    HexPlantManager(const HexPlantManager&) = delete;
    HexPlantManager& operator=(const HexPlantManager&) = delete;

    // Plants at the cell when the tile below is in the plant's substrate list,
    // replacing a plant recorded there, writes its first stage and announces
    // PLANT_PLANTED_EVENT.
    void addPlant(const HexCoord& pos, uint64_t plantId, int32_t startStage);
    // Writes the plant's next stage; first: the cell should still be air.
    void growPlant(const HexCoord& pos, bool first);
    void processTickEvent(HexEvent* event, const HexCoord& pos);
    // Puts a saved plant back without touching the terrain.
    void loadPlant(const HexCoord& pos, const PlantInfo& info);
    const std::map<HexCoord, PlantInfo>& getAllPlants() const { return plants; }

private:
    void dropPlant(const HexCoord& pos);
    void subscribeGrowth(const HexCoord& pos, uint32_t tick, std::string_view label);

    HexWorld* world; // not owned
    uint64_t air_tile_id;
    std::map<HexCoord, PlantInfo> plants;
    std::map<HexCoord, std::unique_ptr<EventSubscription>> growth_subscriptions;
};
