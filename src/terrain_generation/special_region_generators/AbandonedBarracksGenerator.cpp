/*
 * Builds two storeys joined by a ladder and furnishes both. buildRoom writes bricks, walls and air
 * into the terrain and then the ladder; placeFurniture finds that ladder again by reading the
 * tiles back, so it has to run afterwards. furnishStorey works on the free floor cells of one
 * storey at a time and appends the cell above each bed's foot to the caller's spawnerCells.
 */
#include "terrain_generation/special_region_generators/AbandonedBarracksGenerator.h"

#include "HexWorld.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <array>
#include <numeric>

namespace {

HexCoord atLevel(const HexCoord& cell, int32_t z) { return HexCoord(cell.q, cell.r, z); }

// Puts the cells on level z, so that a zone found on one level can be subtracted from a floor on
// another. Cells of the same column merge into one.
std::set<HexCoord> movedTo(const std::set<HexCoord>& cells, int32_t z) {
    std::set<HexCoord> moved;
    for (const HexCoord& cell : cells) {
        moved.insert(atLevel(cell, z));
    }
    return moved;
}

} // namespace

void AbandonedBarracksGenerator::buildRoom(const std::set<HexCoord>& shape, const HexCoord& start) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t air = tiles->getAirTileId();
    const uint64_t wall = tiles->getTileId("wall_white");
    const uint64_t brick = tiles->getTileId("brick");
    const uint64_t ladderBottom = tiles->getTileId("ladder_bot");
    const uint64_t ladderMiddle = tiles->getTileId("ladder_mid");
    const uint64_t ladderTop = tiles->getTileId("ladder_top");
    const int32_t z0 = HexGeometry::getAreaMinHeight(shape);
    const std::set<HexCoord> walls = HexGeometry::getAreaBorder(shape);

    const std::set<HexCoord> lowerFloor = layerAt(shape, z0);
    // The inner cells of the lower floor without the start's surroundings, so the ladder neither
    // replaces a wall nor comes up right at the entrance.
    const std::set<HexCoord> ladderColumns = HexGeometry::subtractArea(
            HexGeometry::subtractArea(lowerFloor, HexGeometry::getAreaBorder(lowerFloor)),
            HexGeometry::expandAreaBorder(std::set<HexCoord>{atLevel(start, z0)}));
    const HexCoord ladder = HexRandom::randFromSet(ladderColumns);

    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord& cell : shape) {
        // With z0 10 and height 3, levels 10 and 14 are floors. The floor test comes first, so
        // border cells on those levels become brick, not wall.
        const bool floor = (cell.z - z0) % (height + 1) == 0;
        terrain->setTile(cell, floor ? brick : walls.contains(cell) ? wall : air);
    }
    // Has to follow the loop above, which would overwrite the ladder. With z0 10 and height 3 the
    // bottom piece is at 11, middle pieces at 12 and 13, and the top at 14, where it replaces a
    // brick and so opens the upper floor.
    for (int32_t z = z0 + 1; z <= z0 + height + 1; ++z) {
        const uint64_t piece = z == z0 + 1 ? ladderBottom : z == z0 + height + 1 ? ladderTop : ladderMiddle;
        terrain->setTile(atLevel(ladder, z), piece);
    }
}

void AbandonedBarracksGenerator::placeFurniture(const std::set<HexCoord>& shape, const HexCoord& start,
                                                std::vector<HexCoord>& spawnerCells) {
    const int32_t z0 = HexGeometry::getAreaMinHeight(shape);
    const std::set<HexCoord> lowerFloor = layerAt(shape, z0);
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    HexTerrain* terrain = world->getTerrain();
    std::set<HexCoord> ladderFeet;
    for (const HexCoord& cell : HexGeometry::subtractArea(lowerFloor, HexGeometry::getAreaBorder(lowerFloor))) {
        const HexCoord above = atLevel(cell, z0 + 1);
        if (tiles->isTileLadder(terrain->getTile(above).getTypeId())) {
            ladderFeet.insert(above);
        }
    }
    const std::set<HexCoord> ladderZone = HexGeometry::expandAreaBorder(ladderFeet);
    const std::set<HexCoord> doorZone = HexGeometry::expandAreaBorder(std::set<HexCoord>{start});

    for (const int32_t floor : {z0, z0 + height + 1}) {
        std::set<HexCoord> excluded = movedTo(ladderZone, floor);
        // The entrance is on the upper storey, so its surroundings are kept free only there; those
        // of the ladder are kept free on both.
        if (floor == z0 + height + 1) {
            const std::set<HexCoord> door = movedTo(doorZone, floor);
            excluded.insert(door.begin(), door.end());
        }
        furnishStorey(HexGeometry::subtractArea(furnitureRing(layerAt(shape, floor)), excluded), spawnerCells);
    }
}

void AbandonedBarracksGenerator::furnishStorey(std::set<HexCoord> candidates, std::vector<HexCoord>& spawnerCells) {
    const int32_t beds = HexRandom::getUniformInt(1, 2);
    // An attempt whose foot has no free neighbour places and erases nothing, so a storey can get
    // fewer beds than drawn.
    for (int32_t attempt = 0; attempt < beds && !candidates.empty(); ++attempt) {
        const HexCoord foot = HexRandom::randFromSet(candidates);
        std::array<int32_t, 6> directions{};
        std::iota(directions.begin(), directions.end(), 0);
        HexRandom::shuffle(directions.begin(), directions.end());
        for (const int32_t d : directions) {
            const auto direction = static_cast<HexCoord2d::HexDirection>(d);
            const HexCoord head = foot + HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
            if (!candidates.contains(head)) {
                continue;
            }
            addItemToPos("wooden_bed_bot", foot, direction);
            addItemToPos("wooden_bed_top", head, direction);
            candidates.erase(foot);
            candidates.erase(head);
            spawnerCells.push_back(atLevel(foot, foot.z + 1));
            break;
        }
    }
    // Taking the first one or two after a shuffle gives different pieces, so no storey gets the
    // same one twice.
    std::array<std::string, 3> pieces = {"table", "crate", "workbench"};
    HexRandom::shuffle(pieces.begin(), pieces.end());
    const int32_t count = HexRandom::getUniformInt(1, 2);
    for (int32_t i = 0; i < count && !candidates.empty(); ++i) {
        placeOnRandomCandidate(pieces[static_cast<std::size_t>(i)], candidates);
    }
}
