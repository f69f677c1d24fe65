// The server's manager of ladders. A ladder is a vertical run of tiles whose
// types have LADDER set (the types along one ladder may differ). It finds a
// ladder's extent, which path finding and the crawlers use to build ladder
// steps, and when a creature uses a ladder tile (or the floor under one) it
// asks the creature movement to climb it with CREATURE_LADDER_MOVE_REQUEST_EVENT.
//
// Threads: processTileUseRequestEvent runs on the main thread;
// getLadderBaseAndHeight only reads the terrain and the tile type table and
// may be called from any thread.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexTerrain;
class HexWorld;

class HexLadderManager {
public:
    // The extent of a ladder.
    struct LadderExtent {
        HexCoord base;      // the tile under the lowest ladder tile
        int32_t height = 0; // the number of ladder tiles; 0 when pos is no ladder
    };

    // Subscribes to every TILE_USE_REQUEST_EVENT.
    explicit HexLadderManager(HexWorld* world);
    virtual ~HexLadderManager();
    HexLadderManager(const HexLadderManager&) = delete;
    HexLadderManager& operator=(const HexLadderManager&) = delete;

    // (pos, 0) when the tile at pos is no ladder.
    static LadderExtent getLadderBaseAndHeight(const HexCoord& pos, HexTerrain* terrain);

    void processTileUseRequestEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
