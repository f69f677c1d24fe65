// The server's manager of doors. A door is a vertical run of tiles of one
// door type (a type with a DOOR_TO target) in one column; using a door tile,
// or the floor tile under a door, switches the whole run to the target type.
// It also tells whether a door is open and where a one-column step through a
// door ends, which path finding, the crawlers and the generators use to treat
// doors as passable.
//
// Threads: processTileUseRequestEvent and switchDoor run on the main thread.
// isDoorOpen and getMoveTargetDoor only read the terrain and the tile type
// table and may be called from any thread.
#pragma once

#include "geometry/HexCoord.h"

#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexTerrain;
class HexWorld;

class HexDoorManager {
public:
    // Where a step through a door ends: the floor tile under the door.
    struct DoorTarget {
        bool found = false;
        HexCoord pos; // (0, 0, 0) when not found
    };

    // Subscribes to every TILE_USE_REQUEST_EVENT.
    explicit HexDoorManager(HexWorld* world);
    virtual ~HexDoorManager();
    HexDoorManager(const HexDoorManager&) = delete;
    HexDoorManager& operator=(const HexDoorManager&) = delete;

    // Switches the door run through pos (the used tile, then the run above it
    // upwards, then below it downwards); false when the tile is no door.
    bool switchDoor(const HexCoord& pos);
    // A door type passable for creatures at pos or the tile above it.
    bool isDoorOpen(const HexCoord& pos) const;
    // The floor under the first door met in the neighbouring column at the
    // offsets 0, 1, -1, 2, -2 ... up to the step height, when the door is at
    // least the clearance high and its floor within the step height. Open or
    // closed, walkable or not, occupied or not is the caller's business.
    static DoorTarget getMoveTargetDoor(const HexCoord& pos, HexCoord2d::HexDirection direction, int clearanceHeight,
                                        int stepHeight, HexTerrain* terrain);
    DoorTarget getMoveTargetDoor(const HexCoord& pos, HexCoord2d::HexDirection direction, int clearanceHeight,
                                 int stepHeight) const;

    void processTileUseRequestEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
