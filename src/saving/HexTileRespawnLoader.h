// Writes and reads "tile_respawn.txt": the looted tiles that the world's tile
// respawn manager will grow back, one section per cell (named by the cell)
// with the tile type, by name, and the due tick. Loading schedules each one
// again for its saved tick. Made on the stack by the save-file handler for
// one call, main thread only.
#pragma once

#include "HexFileLoader.h"
#include "terrain/HexTileRespawnManager.h"

#include <string>

class HexWorld;

class HexTileRespawnLoader {
public:
    explicit HexTileRespawnLoader(HexWorld* world);
    virtual ~HexTileRespawnLoader() = default;

    // "tile_type_id" (the tile type's name), then "respawn_tick".
    HexFileLoader::Entries createTileRespawnEntry(const HexTileRespawnManager::TileRespawnDef& respawn);
    // False after an "Error. " line.
    bool saveTilesRespawnToDisk(const std::string& path);
    // A cell already pending is replaced. A section whose tile type the tile
    // library does not hold (or that names none) is skipped: growing it back
    // would write an invalid tile into the terrain. A missing tick reads as
    // 0, due at once. Throws the reader's error, the coordinate errors of
    // SaveSerializer and "stoull" for a tick that is no number; respawns of
    // earlier sections stay scheduled.
    void loadTilesRespawnFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
