// Grows looted tiles back. When the tile loot manager loots a tile of a type
// that the tile respawn library lists, this manager schedules the type to
// come back at that cell after a random delay around the type's own (at most
// one pending respawn per cell; a later loot replaces it). At the due tick
// the tile returns if the cell still holds air and nobody stands on it or
// has reserved it; otherwise a fresh delay is drawn. The pending respawns are
// read and restored by the saved-game code through getAllTileRespawns and
// loadTileRespawn. Server only.
//
// Main thread only: the looted-tile handler and the one-shot tick callbacks
// run inside the event dispatch.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexTileRespawnLibrary;
class HexWorld;

class HexTileRespawnManager {
public:
    // One pending respawn.
    struct TileRespawnDef {
        HexCoord position;      // the cell to restore
        uint64_t tileTypeId = 0; // the tile type to put back
        uint32_t respawnTick = 0; // game tick at which the respawn is due
        bool operator==(const TileRespawnDef&) const = default;
    };

    // Subscribes to every TILE_LOOTED_EVENT.
    explicit HexTileRespawnManager(HexWorld* world);
    virtual ~HexTileRespawnManager();
    HexTileRespawnManager(const HexTileRespawnManager&) = delete;
    HexTileRespawnManager& operator=(const HexTileRespawnManager&) = delete;

    // Schedules the looted type when the library lists it.
    void processTileLootedEvent(HexEvent* event);
    // Draws the due tick from the type's delay and schedules for it.
    void scheduleTileRespawn(const HexCoord& position, uint64_t tileTypeId);
    // Records the pending respawn of the cell, replacing (and cancelling) an earlier one.
    void scheduleTileRespawn(const HexCoord& position, uint64_t tileTypeId, uint32_t respawnTick);
    // The due tick's callback: restores the tile, or draws a new delay when the cell is taken.
    void respawnTile(const HexCoord& position, uint64_t tileTypeId);

    // The pending respawns by cell, for the saved-game writer.
    const std::map<HexCoord, TileRespawnDef>& getAllTileRespawns() const { return pendingRespawns; }
    // Re-schedules one saved respawn for its saved tick (the next tick when
    // that has already passed, so that no respawn is lost).
    void loadTileRespawn(const TileRespawnDef& respawn);

    // The due tick for a delay, from six draws over 0 to the delay: between
    // the next tick and twice the delay after it, bell-shaped around the
    // delay. Summed in 64 bits; a tick past the last one stays on the last.
    static uint32_t drawRespawnTick(uint32_t now, uint32_t delay);

private:
    HexWorld* world;                // not owned
    uint64_t airTileId = 0;         // the type a looted cell must still hold
    const HexTileRespawnLibrary* library;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<HexCoord, TileRespawnDef> pendingRespawns;
    // Each pending respawn's one-shot; destroying a handle cancels its respawn.
    std::map<HexCoord, std::unique_ptr<EventSubscription>> pendingSubscriptions;
};
