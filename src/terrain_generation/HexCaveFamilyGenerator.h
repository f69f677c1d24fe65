// The machinery that the caves, the deep caves and the dragon caves share:
// a network of level corridors and rooms dug into the rock from the cells
// where the region above meets it. Corridors grow as random branching trees
// that keep clear of the surface, the terrain's edge, the region's lowest
// height and other regions; every corridor end without a branch gets a room
// (a plain cave room, two rooms five levels apart joined by a spiral stair or
// a rope hole, or the entrance of a set piece); random corridor starts are
// added until the cave is large enough; dead ends where no room fits get a
// corridor that closes a loop; end regions (the deep caves' orc village) are
// placed at the far end; and a connection room to the next region is built
// where the threat is high. Its exit room is the region's only exit area.
//
// The three region generators derive from this class and differ only in
// their Traits and in the set-piece and end-region slots they register.
// One object serves one generate call on the main thread, during world
// generation; every random draw is made in a fixed order, so a seed decides
// the whole cave. The steps are public so that tests can drive them one by one.
#pragma once

#include "geometry/GrowingCellSet.h"
#include "terrain_generation/HexRegionGenerator.h"
#include "terrain_generation/special_region_generators/SpecialRegionGenerator.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

class HexRegionTracker;
class HexWorld;

class HexCaveFamilyGenerator : public HexRegionGenerator {
public:
    // What sets one member of the family apart from the others.
    struct Traits {
        std::string biomeName;            // the biome the region is populated with
        std::string connectionLootName;   // loot of the connection room's chambers
        int32_t corridorStartWidthDraws;  // a start's width is 2 + the positive parts of this many draws in -1..1
        int32_t minimumBranchWidth;       // narrowest corridor a branch is dug with
        int32_t caveRoomRadiusDraws;      // a cave room's radius is 2 + this many draws in 0..2
        int32_t caveRoomLengthSpreadDraws; // its length is a draw in 1..3 + this many draws in -3..3, at least 1
        bool opensSpecialRegions;         // a room draw of 600..699 opens a set piece (else a cave room)
    };
    struct DeadEndDef {
        HexCoord position;
        int32_t length = 0; // of the corridor that ended there; kept for diagnostics only
    };
    struct CorridorStart {
        HexCoord position;
        double angle = 0.0; // radians
    };
    // A set piece that dead ends may open into. A slot without a generator
    // (every shipped cave gives each slot one) answers as a set piece that
    // found no room for itself.
    struct SpecialRegionSlot {
        std::unique_ptr<SpecialRegionGenerator> generator;
        int32_t weight = 0;
        int32_t maximum = -1; // -1: no limit
        int32_t placedCount = 0;
    };
    // A set piece placed once the cave is dug, next to a cell of high threat.
    struct EndRegionSlot {
        std::unique_ptr<SpecialRegionGenerator> generator;
        int32_t minimum = 0;  // the region fails with fewer placed
        int32_t maximum = -1; // -1: no limit
        int32_t placedCount = 0;
        double threatPercentage = 0.0; // of the highest threat level, for a candidate cell
    };
    struct ConnectingCorridorCheck {
        bool success = false;
        HexCoord end; // where the ray re-entered the cave; (0, 0, 0) on failure
    };

    HexCaveFamilyGenerator(HexWorld* world, HexRegionTracker* regionTracker, Traits traits);
    ~HexCaveFamilyGenerator() override;

    RegionOutputDef generate(RegionInputDef input) override;

    // ---- Set-up (the members register their own slots).
    virtual void initializeSpecialRegionGenerators();
    virtual void initializeEndRegionGenerators();
    void addSpecialRegionGenerator(std::unique_ptr<SpecialRegionGenerator> generator, int32_t weight,
                                   int32_t maximum);
    void addEndRegionGenerator(std::unique_ptr<SpecialRegionGenerator> generator, double threatPercentage,
                               int32_t minimum, int32_t maximum);
    // Tests dig small caves; the region's own limits are 50000 and 100000.
    void setTileLimits(uint64_t minimum, uint64_t maximum);
    void setMinimumHeight(int32_t height) { minimumHeight = height; }

    // ---- The layout.
    void buildCaves(const HexCoord& start);
    void fillRegionTracker();
    // A random walkable cave cell outside the protected cells and the next
    // region's exits; (0, 0, 0) after 10000 tries.
    HexCoord getRandomCorridorPos();
    void addCorridorStartsFromRoom(const HexCoord& centre, int32_t step);
    void buildEndRegions(const HexCoord& start);
    bool checkEndRegionMinimumsMet() const;
    // The connection room is sought among the high-threat cells of the area.
    void buildDungeonConnection(const HexCoord& start, const std::set<HexCoord>& area);
    bool buildDungeonConnectionRoom(const HexCoord& cell, HexCoord2d::HexDirection direction);

    // ---- Corridors.
    // The width a queued corridor start grows with (its draws).
    int32_t drawCorridorStartWidth() const;
    int32_t buildCorridorsRec(const HexCoord& position, double angle, int32_t width, int32_t height,
                              int32_t length, int32_t depth);
    bool tryBuildCorridor(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height);
    void buildCorridor(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height, uint64_t floorTileId);
    void digColumn(const HexCoord& lowest, int32_t levels);
    // Each of the seven columns around the cell holds something other than
    // air at the cell's height + offset or above: what is dug below stays covered.
    bool isDigClear(const HexCoord& cell, int32_t heightOffset);
    bool checkCorridorSurfaceBreach(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height);
    bool checkCorridorInBounds(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height) const;
    bool checkCorridorSpacedFromStructures(const HexCoord& a, const HexCoord& b, int32_t width, int32_t height);
    bool checkCorridorSpacedFromRegions(const HexCoord& a, const HexCoord& b, int32_t radius,
                                        int32_t height) const;
    ConnectingCorridorCheck checkConnectingCorridor(const HexCoord& start, double angle) const;
    void buildConnectingCorridor(const HexCoord& start, int32_t height);

    // ---- Rooms and stairs.
    void buildRoom(const HexCoord& deadEnd);
    // Empty when the room does not fit.
    std::set<HexCoord> findRoomShape(const HexCoord& centre, int32_t radius, int32_t length, double angle);
    bool intersectsWithRegions(const std::set<HexCoord>& area, int32_t height) const;
    // Digs the inside of the shape and roomHeight levels above it; its
    // border stays rock, the room's wall. Cells of other regions and
    // protected cells are left as they are.
    void buildBasicRoom(const std::set<HexCoord>& shape);
    bool buildCaveRoom(const HexCoord& position);
    bool buildRopeUpRoom(const HexCoord& position);
    bool buildRopeDownRoom(const HexCoord& position);
    bool buildSpiralUp(const HexCoord& position);
    bool buildSpiralDown(const HexCoord& position);
    bool buildSpecialRegionConnectionRoom(const HexCoord& position, HexCoord2d::HexDirection direction);

    // ---- State, for the tests.
    const Traits& getTraits() const { return traits; }
    const std::set<HexCoord>& getDugTiles() const { return dugTiles; }
    const std::set<HexCoord>& getProtectedTiles() const { return protectedTiles; }
    const std::set<HexCoord>& getNextRegionExits() const { return nextRegionExits; }
    const std::set<HexCoord>& getRopeTiles() const { return ropeTiles; }
    const std::deque<DeadEndDef>& getDeadEnds() const { return deadEnds; }
    const std::deque<CorridorStart>& getCorridorStarts() const { return corridorStarts; }
    const std::deque<DeadEndDef>& getUnplacedDeadEnds() const { return unplacedDeadEnds; }
    const std::vector<SpecialRegionSlot>& getSpecialRegionSlots() const { return specialRegionSlots; }
    const std::vector<EndRegionSlot>& getEndRegionSlots() const { return endRegionSlots; }
    uint64_t getRegionId() const { return regionId; }
    bool isConnectionBuilt() const { return connectionBuilt; }

protected:
    HexWorld* world;                 // not owned
    HexRegionTracker* regionTracker; // not owned

private:
    // The stair shaft and steps around the lower room's centre.
    void buildSpiralStaircase(const HexCoord& lowerCentre);
    // Two rooms of one size five levels apart, with the space test at the
    // second; empty shapes when any of the three does not fit.
    bool findRoomPair(const HexCoord& position, int32_t levels, std::set<HexCoord>& first,
                      std::set<HexCoord>& second);

    Traits traits;
    std::vector<SpecialRegionSlot> specialRegionSlots;
    std::vector<EndRegionSlot> endRegionSlots;
    uint64_t regionId = 0;          // the cave's own region id, drawn in fillRegionTracker
    bool connectionBuilt = false;   // the connection room to the next region stands
    uint64_t maximumTiles = 100000; // below this many dug cells, rooms may change level
    uint64_t minimumTiles = 50000;  // random corridor starts are added until this many; fewer fail the region
    int32_t minimumHeight = 0;      // no corridor or room cell below this level
    int32_t roomHeight = 4;         // levels dug above a room floor
    GrowingCellSet dugTiles;            // floors, the air above them, the input exits, set-piece cells, the exit room
    std::set<HexCoord> protectedTiles;  // never dug: the input exit areas and the stair steps
    std::set<HexCoord> nextRegionExits; // the connection's exit room: the region's exit area
    std::set<HexCoord> ropeTiles;       // the rope holes of rope rooms
    std::deque<DeadEndDef> deadEnds;    // corridor ends waiting for a room
    std::deque<CorridorStart> corridorStarts; // corridor starts waiting to grow
    std::deque<DeadEndDef> unplacedDeadEnds;  // dead ends where no room fitted, waiting for a loop
};
