// Makes the terrain live on its own: on every new tick it samples a fixed
// number of random cells (on average every cell once per 10000 ticks) and,
// for each, runs every tile action bound to that cell's tile type, each with
// its own chance. The effects announce themselves (tile updates, planted
// plants, new creatures); the manager posts nothing. Built by server worlds
// that are not blueprints, once the terrain exists.
//
// Main thread only, inside the tick's event dispatch.
#pragma once

#include "geometry/HexCoord.h"
#include "terrain/HexTileActionLibrary.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexTileActionManager {
public:
    using TileActionDef = HexTileActionLibrary::TileActionDef;

    // Fixes the cells per tick from the terrain's size and subscribes to every
    // TICK_EVENT. The actions come from the library given (not owned).
    explicit HexTileActionManager(HexWorld* world,
                                  const HexTileActionLibrary* library = HexTileActionLibrary::getInstance());
    virtual ~HexTileActionManager();
    HexTileActionManager(const HexTileActionManager&) = delete;
    HexTileActionManager& operator=(const HexTileActionManager&) = delete;

    // The cells sampled on each new tick: columns × columns × 64 / 10000.
    int32_t getCellsPerTick() const { return cellsPerTick; }
    static int32_t computeCellsPerTick(int32_t sizeQ, int32_t sizeR);

    // Samples the cells of a new tick; a repeated tick number (a pause) samples nothing.
    void processTickEvent(HexEvent* event);
    // The rate draw, then the action's kind. Throws the texts of a missing parameter.
    void executeAction(const HexCoord& cell, const TileActionDef& action);

    void executeSpawnPlantAction(const HexCoord& cell, const TileActionDef& action);
    void executeSpreadPlantAction(const HexCoord& cell, const TileActionDef& action);
    void executeSpawnCreatureAction(const HexCoord& cell, const TileActionDef& action);
    void executeSpreadTileAction(const HexCoord& cell, const TileActionDef& action);
    void executeConvertTileAction(const HexCoord& cell, const TileActionDef& action);

private:
    // The NO_COVER test: the levels above the cell that must hold air do.
    bool isUncovered(const HexCoord& cell, const TileActionDef& action) const;

    HexWorld* world;          // not owned
    const HexTileActionLibrary* library; // not owned
    int32_t cellsPerTick = 0; // cells sampled per new tick
    uint32_t lastTick = 0;    // the tick number handled last
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
