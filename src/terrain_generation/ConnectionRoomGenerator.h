// The room through which a generated region leads to the next one below it:
// a long brick hall entered through a door at one end, divided by pillars
// and doors into three loot chambers, every door with a teleport pad before
// it that carries a creature through, and a respawn checkpoint near the far
// end. Beyond the far door a brick shaft, the exit room, leads five levels
// down by a spiral stair; the next region starts there.
//
// The dungeon generators (and the city and cathedral generators) construct
// one on their stack and call generateConnectionRoom once. It either builds
// the whole room or writes nothing. Main thread only, during world
// generation; draws from HexRandom only through the items and loot it makes.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class HexRegionTracker;
class HexWorld;

class ConnectionRoomGenerator {
public:
    struct GenerationInput {
        HexCoord position;                                  // the entry cell E, in front of the hall's near door
        HexCoord2d::HexDirection direction = HexCoord2d::HexDirection(0); // the way the hall runs from E
        uint64_t lootId = 0;                                // loot spawned once in each chamber
    };
    struct GenerationOutput {
        bool success = false;
        std::set<HexCoord> roomCells;     // the hall's shape; empty on failure
        std::set<HexCoord> exitRoomCells; // the exit room's shape; empty on failure
    };

    ConnectionRoomGenerator(HexWorld* world, HexRegionTracker* regionTracker);
    virtual ~ConnectionRoomGenerator() = default;

    // Builds the room when neither the hall nor the exit room grown by one
    // ring meets a forbidden cell, a cell of any region or the terrain's edge.
    GenerationOutput generateConnectionRoom(GenerationInput input, const std::set<HexCoord>& forbidden);

    // ---- The steps of generateConnectionRoom.
    std::set<HexCoord> createRoomShape(const HexCoord& entry, HexCoord2d::HexDirection direction) const;
    std::set<HexCoord> createExitRoomShape(const HexCoord& start, HexCoord2d::HexDirection direction) const;
    bool checkShapeIntersections(const std::set<HexCoord>& shape, const std::set<HexCoord>& forbidden) const;
    void buildRoom(const std::set<HexCoord>& shape);
    void buildExitRoom(const std::set<HexCoord>& shape);
    void buildSpiralStairs(const HexCoord& base, int32_t steps);
    // Pillars, doors, teleport pads and the checkpoint; returns the three chambers.
    std::vector<std::set<HexCoord>> buildRoomInterior(const HexCoord& entry, HexCoord2d::HexDirection direction);
    // The walkable floor reached from the seed, breadth first, at most limit cells taken.
    std::set<HexCoord> crawlArea(const HexCoord& seed, int32_t limit) const;
    void addTeleportToPos(const std::string& itemName, const HexCoord& itemPos, const HexCoord& targetPos,
                          HexCoord2d::HexDirection direction);
    void placeChamberLoot(const std::set<HexCoord>& chamber, uint64_t lootId);
    void placeChambersLoot(const std::vector<std::set<HexCoord>>& chambers, uint64_t lootId);
    // The cells become a region of their own under a fresh id.
    void addToRegionTracker(const std::set<HexCoord>& cells);

private:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
    int32_t roomRadius = 6;          // radius of the hall
    int32_t roomLength = 12;         // disc centres along the hall's axis
    int32_t roomHeight = 4;          // levels of the hall above its floor
    int32_t exitRoomRadius = 4;      // radius of the exit room, and its centre's distance from its start
};
