// The steps that the walled set pieces share: the abandoned barracks,
// kitchen and workshop, and (for its search, shape, items, region and
// population) the collapsed altar. A room is a hex disc of `radius` whose
// outer ring holds the start cell, where the calling cave's corridor ends;
// it stands one or two storeys high, is registered as a region of its own and
// filled by the region populator with the biome named after it.
//
// generate runs every test that can fail (the start-cell search and the
// shape test, neither of which draws a random number) before the first
// write, so a refused room leaves the world and the random sequence as they
// were. Main thread only, during world generation.
#pragma once

#include "terrain_generation/special_region_generators/SpecialRegionGenerator.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class SpecialRoomGenerator : public SpecialRegionGenerator {
public:
    SpecialRoomGenerator(HexWorld* world, HexRegionTracker* regionTracker);

    // The abandoned room's sequence: start cell, shape, shape test, carving,
    // door, furniture, region, population. The exit area is always empty.
    GenerationResult generate(GenerationInput input, const std::set<HexCoord>& forbidden) override;

    // ---- The steps, public for the tests.
    // The first of the position and the nine cells after it along the
    // direction (same height) that the caller has not carved.
    std::optional<HexCoord> findStartPos(const HexCoord& position, HexCoord2d::HexDirection direction,
                                         const std::set<HexCoord>& forbidden) const;
    // The discs of `radius` around the column `radius` steps beyond the start,
    // at the room's levels (one storey from the start's level up; the
    // barracks adds one below): the start cell is a corner of the outer ring.
    std::set<HexCoord> createRoomShape(const HexCoord& start, HexCoord2d::HexDirection direction) const;
    // Depth, cover, touch (one connected patch of at most five columns),
    // bounds and regions, in that order; writes and draws nothing.
    bool checkShapeIntersections(const std::set<HexCoord>& shape, const std::set<HexCoord>& forbidden,
                                 int32_t minHeight) const;
    // One storey: brick floor, a white wall ring and air inside, no ceiling.
    void buildRoom(const std::set<HexCoord>& shape);
    // Takes a fresh region id and gives it every cell of the shape.
    void addToRegionTracker(const std::set<HexCoord>& shape);
    // One item of the named type on the cell, facing the direction; the
    // event bus is open only for the placement, so the first tick announces it.
    void addItemToPos(const std::string& itemName, const HexCoord& cell, HexCoord2d::HexDirection direction);

    uint64_t getRegionId() const { return regionId; }
    int32_t getRadius() const { return radius; }
    int32_t getHeight() const { return height; }

    // The 12 cells just inside the wall ring of one floor layer (a full disc
    // at one level): where beds and furniture stand.
    static std::set<HexCoord> furnitureRing(const std::set<HexCoord>& floorLayer);
    // The cells of the shape at the level.
    static std::set<HexCoord> layerAt(const std::set<HexCoord>& shape, int32_t z);

protected:
    // The level offsets of the shape below and above the start cell's level.
    virtual int32_t lowestLevelOffset() const { return 0; }
    // Carving, furnishing and biome of the room kind; the spawner cells the
    // populator must cover are appended to the list.
    virtual void carve(const std::set<HexCoord>& shape, const HexCoord& /*start*/) { buildRoom(shape); }
    virtual void furnish(const std::set<HexCoord>& shape, const HexCoord& start,
                         std::vector<HexCoord>& spawnerCells) = 0;
    virtual std::string biomeName() const = 0;

    // The levels start.z + lowest .. start.z + highest of the disc.
    std::set<HexCoord> createRoomShape(const HexCoord& start, HexCoord2d::HexDirection direction, int32_t lowest,
                                       int32_t highest) const;
    // "wood_door" on the height - 1 cells above the start cell.
    void buildDoor(const HexCoord& start);
    // The region populator over the new region from the start cell.
    void populate(const HexCoord& start, const std::string& biome, const std::set<HexCoord>& closedCells,
                  const std::vector<HexCoord>& spawnerCells);
    // A random candidate, taken out of the set; an orientation drawn after it;
    // the item laid there.
    void placeOnRandomCandidate(const std::string& itemName, std::set<HexCoord>& candidates);
    // The kitchen's and the workshop's furnishing: k = a draw in kMin..kMax
    // names move one by one from the pool (random picks) into the chosen
    // set; then each chosen name, alphabetically, stands on a random cell of
    // the floor's furniture ring away from the door (the start cell and its
    // neighbours), while cells are left.
    void placeChosenPieces(const std::set<HexCoord>& shape, const HexCoord& start, std::set<std::string> chosen,
                           std::set<std::string> pool, int32_t kMin, int32_t kMax);

    int32_t radius = 3;   // columns of the room's disc
    int32_t height = 4;   // levels of one storey above its floor
    uint64_t regionId = 0; // region of the last room built
};
