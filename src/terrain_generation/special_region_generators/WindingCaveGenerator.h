// The planning machinery of the lairs carved into solid rock (the small
// dragon cave, the snake lair and the spider lair): rooms joined by a long
// corridor that winds segment by segment with random turns. Everything is
// first collected in a plan (the tile each cell will get and the cells the
// cave claims); a segment that leads into a dead end is taken back out and
// another direction tried, a depth-first search bounded by a call budget.
// Only a plan that succeeds as a whole is written into the terrain and
// registered as one new region, so a refused lair leaves the world untouched.
//
// The subclasses give the start probe, the segment length, the end room and
// its planning; the two-storey room group is shared by the dragon cave and
// the spider lair. Main thread only, during world generation; every random
// draw is made in a fixed order.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRegionGenerator.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class WindingCaveGenerator : public SpecialRegionGenerator {
public:
    // The corridor search gives up after this many calls of one corridor.
    static constexpr int32_t CALL_BUDGET = 1000;

    WindingCaveGenerator(HexWorld* world, HexRegionTracker* regionTracker, int32_t corridorRadius, int32_t roomRadius,
                         int32_t height);

    // ---- The common steps, public for the tests.
    // Depth, rock cover, no forbidden cell, an overlap with the planned cells
    // of at most half the shape in one piece, bounds and regions.
    bool checkShapeIntersections(const std::set<HexCoord>& shape, const std::set<HexCoord>& forbidden,
                                 int32_t minHeight) const;
    // The same for a shape given as a sorted list without repeats.
    bool checkSortedShapeIntersections(const std::vector<HexCoord>& shape, const std::set<HexCoord>& forbidden,
                                       int32_t minHeight) const;
    // The first of the position and the nine cells after it along the
    // direction whose probe passes the shape check.
    std::optional<HexCoord> findStartPos(const HexCoord& position, HexCoord2d::HexDirection direction,
                                         const std::set<HexCoord>& forbidden, int32_t minHeight) const;
    // The angle of the next segment: gentle bends first, sharp ones later,
    // straight on at the last attempts.
    double getNextDirection(double angle, double lastTurn, int32_t attempt) const;
    // Tests the ring-expanded segment from `from` towards `to` (at from's
    // level) and plans it when it passes.
    bool tryBuildCorridorSegment(const HexCoord& from, const HexCoord& to, int32_t radius, int32_t levels,
                                 const std::set<HexCoord>& forbidden, std::vector<HexCoord>& newCells,
                                 std::vector<HexCoord>& segmentCells, int32_t minHeight);
    // Dirt on the cells with nothing of the set below them, air on the rest.
    void planCorridorSegment(const std::set<HexCoord>& cells, std::vector<HexCoord>& newCells,
                             std::vector<HexCoord>& segmentCells);
    // The corridor from the cell with segmentsLeft segments and the end room;
    // success and the end room's cells.
    std::pair<bool, std::set<HexCoord>> planWindingCorridor(const HexCoord& from, double angle, double lastTurn,
                                                            int32_t segmentsLeft, int32_t& calls,
                                                            const std::set<HexCoord>& forbidden,
                                                            std::vector<HexCoord>& newCells,
                                                            std::vector<HexCoord>& segmentCells, int32_t minHeight);
    virtual std::set<HexCoord> createFinalRoomShape(const HexCoord& end, double angle) const = 0;
    virtual void planRoom(const std::set<HexCoord>& room);

    // The two-storey room group of the dragon cave and the spider lair.
    std::set<HexCoord> planRoomBody(const HexCoord& start, HexCoord2d::HexDirection direction);
    std::set<HexCoord> planSecondaryRoom(const std::set<HexCoord>& body, bool upward);
    std::set<HexCoord> planRopeHole(const std::set<HexCoord>& body, bool upward);
    bool checkPlanValidity(const std::set<HexCoord>& forbidden, int32_t minHeight) const;

    // The commit: the planned tiles into the terrain, and a fresh region.
    void applyPlannedChanges();
    void addToRegionTracker(const std::set<HexCoord>& cells);

    const std::map<HexCoord, uint64_t>& getPlannedTiles() const { return plannedTiles; }
    const std::set<HexCoord>& getPlannedCells() const { return plannedCells; }
    uint64_t getRegionId() const { return regionId; }

protected:
    // The cells findStartPos tests for a candidate.
    virtual std::set<HexCoord> startProbe(const HexCoord& candidate) const { return {candidate}; }
    // The range of a segment's length draw.
    virtual std::pair<int32_t, int32_t> segmentLengthRange() const { return {6, 10}; }

    // The cells swept by the disc of the radius, levels + 1 levels thick at
    // from's level, around `samples` points from `from` towards `to`, each
    // 1/divisor of the way further (in double precision).
    static std::set<HexCoord> sweep(const HexCoord& from, const HexCoord& to, int32_t samples, int32_t divisor,
                                    int32_t radius, int32_t levels);
    // Empties the plan at the start of a run.
    void clearPlan();
    // The planned tiles into the terrain, a fresh region id, and the planned
    // cells with their same-level ring registered under it.
    void commit();
    // Every cell with a planned tile joins the planned cells.
    void claimPlannedTiles();
    // The middle of the second storey's floor, where the corridor starts.
    static HexCoord corridorStartOf(const std::set<HexCoord>& secondStorey);
    // The corridor's direction of the angle for a room shape: angle × 3/π
    // rounded, into 0..5.
    static HexCoord2d::HexDirection directionOfAngle(double angle);
    // The cells near the position with a threat level above 5 become a region
    // of their own, populated with the named biome.
    void populateEntrance(const HexCoord& position, bool useMovement, const std::string& biome);

    int32_t corridorRadius; // columns of the disc swept along a segment
    int32_t roomRadius;     // the room group's disc radius and distance from the start cell
    int32_t height;         // levels of air above a floor level
    uint64_t regionId = 0;  // region registered by the last commit
    std::set<HexCoord> plannedCells;           // the cells the cave claims
    std::map<HexCoord, uint64_t> plannedTiles; // cell -> tile type id the plan writes
};
