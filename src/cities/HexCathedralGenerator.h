// The catacombs of the cathedral region: wooden-floored, brick-walled
// corridors and rooms on several storeys, grown from an entrance in the exit
// area of the region before until they are large enough and hold their
// required rooms (the cathedral altar, a summoning altar and the tantalum
// anvil), then joined to the next region by a dungeon connection room.
//
// The cathedral region generator makes one on its stack per world
// generation, calls generateDungeon once and reads the entrance. Every step
// draws from the shared HexRandom in a fixed order, so one seed and terrain
// give the same catacombs. Main thread only, during world generation.
//
// The steps are public so that tests can drive them one at a time.
#pragma once

#include "geometry/GrowingCellSet.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

class HexRegionTracker;
class HexTerrain;
class HexWorld;

class HexCathedralGenerator {
public:
    // A corridor node where a room is to be tried.
    struct DeadEndDef {
        HexCoord pos;                                               // floor cell of the node
        HexCoord2d::HexDirection dir = HexCoord2d::HexDirection(0); // the way the corridor arrived
        int32_t length = 0; // steps of the arriving corridor; 0 for a corridor start
    };

    // Stored as int; the values up to 8 and BARN name the kinds buildRoom
    // chooses from, the others the purposes buildRooms gives placeholder rooms.
    enum RoomType : int32_t {
        GREAT_SPIRAL_UP = 0,
        GREAT_SPIRAL_DOWN = 1,
        STAIRS_UP = 4,
        STAIRS_DOWN = 5,
        LADDER_UP_ROOM = 6,
        LADDER_DOWN_ROOM = 7,
        PLACEHOLDER = 8,
        APARTMENT = 9,
        MUSHROOM_FARM = 10,
        BARN = 11,
        LIBRARY = 12,
        INNER_ALTAR_ROOM = 13,
        CRYPT = 15,
        VAMPIRE_LAIR = 16,
        KITCHEN = 17,
        CRAFT_ROOM = 18,
        TAVERN = 19,
        SUMMONING_ROOM = 20,
    };

    // A placeholder room; its floor is generateRoomShape(pos, dir, radius, length).
    struct RoomDef {
        HexCoord pos;                                               // first centre cell, on the floor level
        HexCoord2d::HexDirection dir = HexCoord2d::HexDirection(0); // the way the room extends
        int32_t radius = 0;
        int32_t length = 0;      // number of centres
        int32_t threatLevel = 0; // crawled level of pos; 0 when not reached
        RoomType type = PLACEHOLDER;
    };

    HexCathedralGenerator(HexWorld* world, HexRegionTracker* regionTracker);
    virtual ~HexCathedralGenerator() = default;

    // Builds the catacombs below the first exit area; returns one set, the
    // exit room of the dungeon connection, on success and nothing on failure.
    // Rooms too few to type ("Bad seed.") fail the attempt like any other
    // failure, so that world creation retries with the next seed.
    std::vector<std::set<HexCoord>> generateDungeon(std::vector<std::set<HexCoord>> exitAreas, int32_t minHeight);
    HexCoord getRefEntrance() const { return refEntrance; }

    // ---- Flow and bookkeeping.
    void buildCatacombs(const HexCoord& entrance);
    HexCoord getRandomCorridorPos();
    void buildDungeonConnection(const HexCoord& entrance);
    bool buildDungeonConnectionRoom(const HexCoord& pos, HexCoord2d::HexDirection dir);
    void calculateThreatLevels(const HexCoord& entrance);
    void fillRegionTracker();
    void addDeadEndLoot(const std::vector<HexCoord>& deadEnds, uint64_t biomeId);

    // ---- Corridors.
    void buildCorridors(const HexCoord& start, int32_t height);
    int32_t buildCorridorsRec(const HexCoord& node, int32_t width, int32_t height, HexCoord2d::HexDirection dir,
                              int32_t length, int32_t depth);
    bool tryBuildCorridor(const HexCoord& start, const HexCoord& end, int32_t width, int32_t height);
    bool checkCorridorSurfaceBreach(const HexCoord& start, const HexCoord& end, int32_t width, int32_t height) const;
    bool checkCorridorInBounds(const HexCoord& start, const HexCoord& end, int32_t width, int32_t height) const;
    bool checkCorridorSpacedFromStructures(const HexCoord& start, const HexCoord& end, int32_t width,
                                           int32_t height) const;
    bool checkCorridorSpacedFromRegions(const HexCoord& start, const HexCoord& end, int32_t width,
                                        int32_t height) const;
    void buildCorridor(const HexCoord& start, const HexCoord& end, int32_t width, int32_t height);
    void digColumn(const HexCoord& base, int32_t count);
    // False when some column around the cell is open to the sky from cell.z + offset up.
    bool isDigClear(const HexCoord& cell, int32_t offset) const;
    bool intersectsWithRegions(const std::set<HexCoord>& cells, int32_t levels) const;
    void buildConnectingCorridor(const HexCoord& pos, HexCoord2d::HexDirection dir, int32_t length);
    // (found, rows ahead at which the catacombs begin again)
    std::pair<bool, int32_t> checkConnectingCorridor(const HexCoord& pos, HexCoord2d::HexDirection dir,
                                                     int32_t length) const;

    // ---- Room kinds, stairs and spirals.
    void buildRoom(const HexCoord& pos, HexCoord2d::HexDirection dir, int32_t length);
    // The floor of a room that may be built there; empty when it may not.
    std::set<HexCoord> findRoomShape(const HexCoord& start, int32_t radius, int32_t length,
                                     HexCoord2d::HexDirection dir, bool unused, int32_t maxOverlap) const;
    // door 0: no door, the room stays open where it meets the catacombs.
    void buildBasicRoom(const std::set<HexCoord>& shape, uint64_t floor, uint64_t wall, uint64_t door);
    bool buildPlaceholderRoom(const HexCoord& pos, HexCoord2d::HexDirection dir, int32_t length);
    bool buildBarn(const HexCoord& pos, HexCoord2d::HexDirection dir, int32_t length);
    bool buildLadderUpRoom(const HexCoord& pos, HexCoord2d::HexDirection dir);
    bool buildLadderDownRoom(const HexCoord& pos, HexCoord2d::HexDirection dir);
    bool buildStairsUp(const HexCoord& pos, HexCoord2d::HexDirection dir);
    bool buildStairsDown(const HexCoord& pos, HexCoord2d::HexDirection dir);
    bool buildGreatSpiralUp(const HexCoord& pos, HexCoord2d::HexDirection dir);
    bool buildGreatSpiralDown(const HexCoord& pos, HexCoord2d::HexDirection dir);
    void buildLadder(const HexCoord& base);
    void buildStairs(const HexCoord& base, HexCoord2d::HexDirection dir, int32_t steps, uint64_t tile);
    void buildGreatSpiral(const HexCoord& centre);
    void addCorridorStartsFromRoom(const HexCoord& centre, int32_t spacing);

    // ---- Room purposes and furnishing.
    void buildRooms();
    void furnishRoom(const RoomDef& room);
    void furnishApartment(const RoomDef& room);
    void furnishMushroomFarm(const RoomDef& room);
    void furnishLibrary(const RoomDef& room);
    void furnishInnerAltarRoom(const RoomDef& room);
    void furnishCrypt(const RoomDef& room);
    void furnishVampireLair(const RoomDef& room);
    void furnishKitchen(const RoomDef& room);
    void furnishCraftRoom(const RoomDef& room);
    void furnishTarvern(const RoomDef& room);
    void furnishSummoningRoom(const RoomDef& room);
    // Each name once on a free cell of the area away from doors and stairs;
    // true when every one found a place.
    bool addFurnitureToArea(std::vector<std::string> names, const std::set<HexCoord>& area);
    void addItemToPos(std::string name, const HexCoord& cell, HexCoord2d::HexDirection rotation);
    std::set<HexCoord> getUsableFloor(const RoomDef& room, HexTerrain* terrain) const;

    // ---- State, for the cathedral region and tests.
    const std::set<HexCoord>& getStructureTiles() const { return structureTiles; }
    const std::set<HexCoord>& getRoomTiles() const { return roomTiles; }
    const std::set<HexCoord>& getWallTiles() const { return wallTiles; }
    const std::set<HexCoord>& getProtectedTiles() const { return protectedTiles; }
    const std::set<HexCoord>& getExitTiles() const { return exitTiles; }
    const std::deque<DeadEndDef>& getDeadEnds() const { return deadEnds; }
    const std::deque<HexCoord>& getCorridorStarts() const { return corridorStarts; }
    const std::deque<DeadEndDef>& getLeftoverDeadEnds() const { return leftoverDeadEnds; }
    const std::vector<RoomDef>& getRooms() const { return rooms; }
    std::vector<RoomDef>& getRooms() { return rooms; }
    int32_t getMaxThreatLevel() const { return maxThreatLevel; }
    uint64_t getRegionId() const { return regionId; }
    bool isCathedralAltarPlaced() const { return cathedralAltarPlaced; }
    bool isSummoningAltarPlaced() const { return summoningAltarPlaced; }
    bool isTantalumAnvilPlaced() const { return tantalumAnvilPlaced; }
    bool isDungeonConnectionBuilt() const { return dungeonConnectionBuilt; }
    bool isBarnBuilt() const { return barnBuilt; }
    void setMinHeight(int32_t height) { minHeight = height; }
    // Cells that count as catacombs before anything is dug (tests).
    void addStructureTiles(const std::set<HexCoord>& cells) { structureTiles.insert(cells.begin(), cells.end()); }

    // Smaller catacombs for small test worlds; the game keeps the defaults.
    void setSizeLimits(uint64_t levelChange, uint64_t barnSize) {
        levelChangeSizeLimit = levelChange;
        barnSizeThreshold = barnSize;
    }

private:
    std::vector<HexCoord> getCorridorSamples(const HexCoord& start, const HexCoord& end) const;
    bool buildTwoStoreyShapes(const HexCoord& pos, HexCoord2d::HexDirection dir, const HexCoord& other,
                              int32_t radiusA, int32_t lengthA, int32_t overlapA, int32_t radiusB, int32_t lengthB,
                              int32_t radiusC, std::set<HexCoord>& a, std::set<HexCoord>& b) const;
    void placeRoomType(RoomType type, std::size_t index);

    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned
    uint64_t levelChangeSizeLimit = 100000; // two-storey rooms only while structureTiles is smaller
    uint64_t barnSizeThreshold = 50000;     // cells needed for success; with a barn it also ends the growth
    int32_t minHeight = 0;           // no corridor or room cell below this level
    int32_t maxThreatLevel = 0;      // highest threat level crawled in the catacombs
    bool cathedralAltarPlaced = false;
    bool summoningAltarPlaced = false;
    bool tantalumAnvilPlaced = false;
    bool dungeonConnectionBuilt = false;
    bool barnBuilt = false;
    HexCoord refEntrance;     // the entrance cell; (0, 0, 0) when none was found
    uint64_t regionId = 0;    // the catacombs' region in the tracker
    int32_t doorHeight = 3;   // tiles of a room door
    int32_t corridorHeight = 4; // clear levels of corridors and rooms above their floor
    int32_t corridorWidth = 3;  // columns across a corridor's interior
    uint64_t floorTileId;     // "wood": floors, stairs and steps
    uint64_t wallTileId;      // "dark_brick_wall"
    uint64_t doorTileId;      // "wood_door"
    GrowingCellSet structureTiles;     // every cell of the catacombs, the exit areas handed in included
    std::set<HexCoord> roomTiles;      // cells of built rooms
    std::set<HexCoord> wallTiles;
    std::set<HexCoord> protectedTiles; // ladder, stair and shaft cells; digging leaves them alone
    std::set<HexCoord> exitTiles;      // the connection's exit room: the next region's exit area
    std::deque<DeadEndDef> deadEnds;   // where rooms are to be tried
    std::deque<HexCoord> corridorStarts;
    std::deque<DeadEndDef> leftoverDeadEnds; // no room fitted; each gets a connecting corridor try
    std::vector<RoomDef> rooms;              // placeholder rooms in the order built
};
