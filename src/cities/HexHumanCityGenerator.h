// The start city of a generated world, written into the surface: a flat site,
// a tree of gravel roads grown from it, buildings at the road ends (a tavern,
// a workshop, a magic tower, barracks and plain houses, each with floors,
// brick walls, glass windows, a door, stairs and a stepped roof, furnished
// with the items their kind needs), a fountain on a road and one dungeon
// entrance: a brick shaft winding down to a connection room whose exit room
// is where the caves attach. Every cell the city claims becomes one region of
// the generation's region tracker.
//
// The start-village region generator constructs one on its stack, calls
// generateCity once and reads the location and exit areas. The generator
// makes no city object: the fountain carries the city-founding ability, which
// founds the city around it (rooms, citizens) on the first ticks of a server.
//
// Main thread only, during world generation with the event bus closed: tile
// writes announce nothing; each item is made with the bus open just around
// it, so only the item events wait for the first tick. Every random draw
// comes from the shared HexRandom in a fixed order, those of failed attempts
// included, so one seed and terrain give one city.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

class HexRegionTracker;
class HexWorld;

class HexHumanCityGenerator {
public:
    // A road end waiting for more road or a building.
    struct DeadEndDef {
        HexCoord pos;                       // the road node
        HexCoord2d::HexDirection dir;       // the way the road arrived; a building extends this way
        int32_t length = 0;                 // columns of the arriving segment; 0 where no road was built
    };

    // The building kinds; the numbers are the ones the kind draw maps to.
    enum BuildingKind : int32_t {
        PLACEHOLDER = 0,
        DUNGEON_ENTRANCE = 1,
        TAVERN = 2,
        WORKSHOP = 3,
        MAGIC_TOWER = 4,
        BARRACKS = 5,
        HOUSE = 6, // a plain building like PLACEHOLDER
    };

    HexHumanCityGenerator(HexWorld* world, HexRegionTracker* regionTracker);
    virtual ~HexHumanCityGenerator() = default;

    // The whole city; true when the fountain stands and more than two
    // buildings were built. Without a fountain the region is not registered.
    bool generateCity();
    HexCoord getCityLocation() const { return cityLocation; }
    // Exactly one area: the dungeon entrance's exit room, empty when none was built.
    std::vector<std::set<HexCoord>> getExitAreas() const { return {exitArea}; }

    // ---- layout, roads and fountain
    HexCoord findCityLocation();
    void buildCity();
    // Roads from the node in two opposite directions; true when a segment was built.
    bool buildRoads(const HexCoord& start);
    // One node of the road tree; the number of segments built below it.
    int buildRoadsRec(const HexCoord& node, int width, HexCoord2d::HexDirection dir, int length, int depth);
    bool tryBuildRoad(const HexCoord& from, const HexCoord& to, int width);
    void buildRoad(const HexCoord& from, const HexCoord& to, int width);
    bool addFountain();
    void fillRegionTracker();
    // Makes one item of the named type facing dir and lays it on the cell.
    void addItemToPos(const std::string& itemName, const HexCoord& pos, HexCoord2d::HexDirection dir);

    // ---- buildings
    // Tries kinds at the road end until one builds or 100 attempts are spent.
    void buildBuilding(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    bool buildTavern(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    bool buildWorkshop(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    bool buildMagicTower(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    bool buildBarracks(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    bool buildPlaceholderBuilding(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    bool buildDungeonEntrance(const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    // Inside the terrain, clear of other buildings and touching the city in one connected piece.
    bool checkBuildingValid(const std::set<HexCoord>& shape);
    // Floor, foundation, upper floors, walls with windows, roof, door and stairs.
    void buildBasicBuilding(const std::set<HexCoord>& shape, int storeys);
    void makeBuildingStairs(const std::set<HexCoord>& shape, int storeys, int storeyHeight,
                            const std::set<HexCoord>& doors, uint64_t floorTile);

    // ---- furnishing
    void addFurnitureToArea(const std::vector<std::string>& itemNames, const std::set<HexCoord>& area);
    // Up to count two-cell beds along the walls of one storey; count 0 means one per 12 cells of the shape.
    void addBedsToRoomFloor(const std::set<HexCoord>& shape, int storey, int count);
    void furnishTarvern(const std::set<HexCoord>& shape, int storeys);
    void furnishWorkshop(const std::set<HexCoord>& shape, int storeys);
    void furnishMagicTower(const std::set<HexCoord>& shape, int storeys);

    // ---- what the generation has claimed so far (read by the tests)
    const std::set<HexCoord>& getCityTiles() const { return cityTiles; }
    const std::set<HexCoord>& getBuildingTiles() const { return buildingTiles; }
    const std::set<HexCoord>& getStairTiles() const { return stairTiles; }
    const std::set<HexCoord>& getDungeonRoomTiles() const { return dungeonRoomTiles; }
    int32_t getBuildingCount() const { return buildingCount; }
    const std::vector<int32_t>& getPendingBuildingKinds() const { return pendingBuildingKinds; }

    // A storey's height in levels: its floor and the walls above it.
    static constexpr int STOREY_HEIGHT = 4;

private:
    // The kind's builder for one attempt.
    bool buildKind(int32_t kind, const HexCoord& pos, HexCoord2d::HexDirection dir, int length);
    // The shape and storey draws shared by the tavern, workshop, barracks and plain buildings.
    bool buildCommonBuilding(int32_t kind, const HexCoord& pos, HexCoord2d::HexDirection dir, int length,
                             int minStoreys, int maxStoreys);
    // The walkable interior cells of every storey.
    std::set<HexCoord> getStoreyFloors(const std::set<HexCoord>& shape, int storeys);
    bool isDoorTile(const HexCoord& cell);
    bool touchesDoorOrStair(const std::set<HexCoord>& cells);

    HexWorld* world;                              // not owned
    HexRegionTracker* regionTracker;              // not owned
    HexCoord cityLocation;                        // the site; the root of the road tree
    uint64_t groundTileId = 0;                    // "gravel": the road surface
    int32_t buildingCount = 0;                    // buildings built so far, the entrance included
    std::set<HexCoord> cityTiles;                 // every cell written or reserved by the city
    std::set<HexCoord> buildingTiles;             // cells no later building may overlap
    std::set<HexCoord> stairTiles;                // stair steps and the clear cells above them
    std::set<HexCoord> exitArea;                  // the dungeon's exit room, handed to the next region
    std::set<HexCoord> dungeonRoomTiles;          // the connection room under the entrance
    std::deque<DeadEndDef> deadEnds;              // appended at the back, taken from the front
    std::deque<HexCoord> roadStarts;              // road roots: only cityLocation
    std::vector<int32_t> pendingBuildingKinds;    // kinds that must still be built, in order
};
