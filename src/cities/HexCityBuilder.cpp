/*
 * Paints a city record onto the terrain in layers, where a later layer overwrites the tiles an
 * earlier one laid on the same cells. The ground pass turns area cells into floors, roads and
 * plots only replace tiles, and the house pass adds and removes floors as it raises storeys and
 * cuts stairs. House floors are kept twice, in the city and in the room, so the two sets have to
 * change together. The tile tracker is handed the city last, once its floor set is complete.
 */
#include "cities/HexCityBuilder.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"
#include "geometry/HexGeometry.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexTerrainGeneratorUtility.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

uint64_t tileType(const std::string& name) { return HexTileLibrary::getInstance()->getTileId(name); }

// Negative levels lower the cell; the stairs use that to reach the tile under a step.
HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

// The number of whole steps in the direction that lead from start to end on
// one level; -1 when the end cannot be reached so.
int32_t stepsAlong(const HexCoord& start, const HexCoord& end, HexCoord2d::HexDirection direction) {
    if (start.z != end.z) {
        return -1;
    }
    const HexCoord2d offset(end.q - start.q, end.r - start.r);
    // The hex distance in axial coordinates. An offset of (3, 0) gives 3 steps, and the direction
    // (1, 0) times 3 matches it. An offset of (2, 1) also gives 3, but no single direction times 3
    // makes (2, 1), so the answer is -1. Equal start and end give 0.
    const int32_t steps = std::max({std::abs(offset.q), std::abs(offset.r), std::abs(offset.q + offset.r)});
    return HexCoord2d::HexCoord2dFromDirection(direction) * steps == offset ? steps : -1;
}

} // namespace

HexCityBuilder::HexCityBuilder(HexWorld* world) : world(world) {}

void HexCityBuilder::registerCityFloors(const HexCity& city, HexWorld* world) {
    // Without a tile tracker in the world nothing is registered.
    if (HexCityTileTracker* tiles = world->getCityTileTracker()) {
        tiles->registerCityFloors(city);
    }
}

void HexCityBuilder::buildCity(HexCity& city) {
    buildCityGround(city);
    buildCityRoads(city);
    buildCityPlots(city);
    buildCityRooms(city);
    // Has to come after the rooms, which still add floors and take some away where stairs cut
    // through.
    registerCityFloors(city, world);
}

void HexCityBuilder::buildCityGround(HexCity& city) {
    HexTerrain* terrain = world->getTerrain();
    const uint64_t ground = city.getGroundType();
    for (const HexCoord& cell : city.getArea()) {
        if (cell.z < GROUND_LEVELS) {
            // An area cell at level 10 gets air on levels 11 to 63 and ground on 10, and the loop
            // further down fills from 9. An area cell at or above GROUND_LEVELS gets no top tile
            // and no floor.
            for (int32_t level = cell.z + 1; level < GROUND_LEVELS; ++level) {
                HexTerrainGeneratorUtility::setTile(terrain, HexCoord(cell.q, cell.r, level), tileType("air"));
            }
            HexTerrainGeneratorUtility::setTile(terrain, cell, ground);
            city.addToFloors(cell);
        }
        // The minimum keeps the start inside the column: for an area cell at level 70 the filling
        // starts at 63. It ends at the first opaque tile, so whatever lies below that tile stays
        // as it was.
        for (int32_t level = std::min(cell.z, GROUND_LEVELS) - 1; level >= 0; --level) {
            const HexCoord below(cell.q, cell.r, level);
            if (terrain->getTile(below).getProperty(HexTile::OPAQUE) != 0) {
                break;
            }
            HexTerrainGeneratorUtility::setTile(terrain, below, ground);
        }
    }
}

void HexCityBuilder::buildCityRoads(HexCity& city) {
    HexTerrain* terrain = world->getTerrain();
    for (const HexCity::RoadDef& road : city.getRoads()) {
        const auto direction =
            HexCoord2d::directionFromHexCoord2d(HexCoord2d(road.end.q - road.start.q, road.end.r - road.start.r));
        const int32_t steps = stepsAlong(road.start, road.end, direction);
        if (steps < 0) {
            continue; // the walk would never meet the end
        }
        const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
        // The extra rows all lie on one side, in the direction that follows the road's own. Row 0
        // is the line from start to end itself, and a width of 0 lays nothing.
        const HexCoord2d side = HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection((direction + 1) % 6));
        HexCoord p = road.start;
        for (int32_t taken = 0; taken <= steps; ++taken) {
            for (int32_t i = 0; i < road.width; ++i) {
                const HexCoord cell(p.q + side.q * i, p.r + side.r * i, p.z);
                // The level counts in this test, so a road cell above or below the area's own cell
                // is left out. Floors do not change here.
                if (city.getArea().contains(cell)) {
                    HexTerrainGeneratorUtility::setTile(terrain, cell, city.getRoadType());
                }
            }
            p = HexCoord(p.q + step.q, p.r + step.r, p.z);
        }
    }
}

void HexCityBuilder::buildCityPlots(HexCity& city) {
    HexTerrain* terrain = world->getTerrain();
    for (const auto& [plotId, cells] : city.getAllPlots()) {
        const std::string type = city.getPlotType(plotId);
        // Plots come after the roads, so a cell that belongs to both ends up with the plot's tile.
        const uint64_t tile = type == "room_plot" || type == "farm_plot" ? tileType("grass") : 0;
        for (const HexCoord& cell : cells) {
            HexTerrainGeneratorUtility::setTile(terrain, cell, tile);
        }
    }
}

void HexCityBuilder::buildCityRooms(HexCity& city) {
    // The ids are copied first, so no iterator into the city's room map is held while a room is
    // built.
    std::vector<uint64_t> roomIds;
    for (const auto& [roomId, room] : city.getAllRooms()) {
        roomIds.push_back(roomId);
    }
    for (uint64_t roomId : roomIds) {
        buildCityRoom(city, roomId);
    }
}

void HexCityBuilder::buildCityRoom(HexCity& city, uint64_t roomId) {
    if (city.getRoom(roomId)->getType() == "house") {
        buildCityHouseRoom(city, roomId);
    }
}

void HexCityBuilder::buildCityHouseRoom(HexCity& city, uint64_t roomId) {
    HexTerrain* terrain = world->getTerrain();
    HexRoom* room = city.getRoom(roomId);
    const int32_t storeyHeight = room->getFloorHeight();
    const int32_t storeys = room->getNumFloors();
    const std::set<HexCoord> shape = room->getShape();
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    // Room and city must list the same house floors, so both are changed through this pair of
    // helpers.
    const auto addFloor = [&](const HexCoord& cell) {
        room->addToFloors(cell);
        city.addToFloors(cell);
    };
    const auto removeFloor = [&](const HexCoord& cell) {
        room->removeFromFloors(cell);
        city.removeFromFloors(cell);
    };

    // Ground floor; the border carries the walls.
    for (const HexCoord& cell : shape) {
        HexTerrainGeneratorUtility::setTile(terrain, cell, tileType("wood"));
        if (!border.contains(cell)) {
            addFloor(cell);
        }
    }
    // Upper storeys.
    const std::set<HexCoord> inner = HexGeometry::subtractArea(shape, border);
    // Storey 0 is the ground floor laid above. With a storey height of 4, storey 1 lies 4 levels
    // above the shape and storey 2 lies 8 above.
    for (int32_t storey = 1; storey < storeys; ++storey) {
        for (const HexCoord& cell : inner) {
            const HexCoord upper = raised(cell, storey * storeyHeight);
            HexTerrainGeneratorUtility::setTile(terrain, upper, tileType("wood"));
            addFloor(upper);
        }
    }
    // Walls.
    for (int32_t level = 1; level <= storeys * storeyHeight; ++level) {
        for (const HexCoord& cell : border) {
            HexTerrainGeneratorUtility::setTile(terrain, raised(cell, level), tileType("wall_white"));
        }
    }
    // A stepped roof over the whole shape.
    std::set<HexCoord> roof = shape;
    // Starts one level above the walls: two storeys of height 4 have walls on levels 1 to 8 and a
    // roof from 9. Each level lays only the outer ring and peels it off, so a hexagon of 19 cells
    // gives rings of 12, 6 and 1 on levels 9, 10 and 11.
    for (int32_t level = storeys * storeyHeight + 1; !roof.empty(); ++level) {
        const std::set<HexCoord> ring = HexGeometry::getAreaBorder(roof);
        for (const HexCoord& cell : ring) {
            HexTerrainGeneratorUtility::setTile(terrain, raised(cell, level), tileType("red_dirt"));
        }
        roof = HexGeometry::subtractArea(roof, ring);
    }
    // Doors; windows use the door tile too.
    for (const HexCoord& door : room->getDoors()) {
        // Replaces wall tiles, so it must follow the walls. A storey height of 4 puts door tiles
        // on levels 1 to 3 and leaves the wall on level 4.
        for (int32_t level = 1; level < storeyHeight; ++level) {
            HexTerrainGeneratorUtility::setTile(terrain, raised(door, level), tileType("wood_door"));
        }
    }
    for (const HexCoord& window : room->getWindows()) {
        HexTerrainGeneratorUtility::setTile(terrain, window, tileType("wood_door"));
    }
    // Stairs: storeyHeight steps up, turning after each step for a turning stair.
    for (const HexRoom::StairDef& stairs : room->getStairs()) {
        if (stairs.kind != 0 && stairs.kind != 1) {
            continue;
        }
        // The first step is one level above the given position, so with a storey height of 4 the
        // steps lie on levels 1 to 4 and the last is level with the next storey's floor.
        HexCoord step = raised(stairs.pos, 1);
        int32_t direction = stairs.direction;
        for (int32_t taken = 0; taken < storeyHeight; ++taken) {
            HexTerrainGeneratorUtility::setTile(terrain, step, tileType("wood"));
            addFloor(step);
            room->addToWalkways(step);
            // Clears the headroom above the step. For a step on level 2 and a height of 4 that is
            // levels 3 to 5, which also cuts the hole in the upper floor on level 4.
            for (int32_t j = 1; j < storeyHeight; ++j) {
                HexTerrainGeneratorUtility::setTile(terrain, raised(step, j), tileType("air"));
                removeFloor(raised(step, j));
            }
            // The step now covers the tile below it, so nobody can stand there any more.
            removeFloor(raised(step, -1));
            // The double remainder brings negative directions into 0 to 5, for example -1 to 5.
            const HexCoord2d offset = HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(((direction % 6) + 6) % 6));
            step = HexCoord(step.q + offset.q, step.r + offset.r, step.z + 1);
            if (stairs.kind == 1) {
                direction = (direction + 1) % 6;
            }
        }
    }
    // Furniture spots: about half the floor that is not kept for walking.
    const std::set<HexCoord> floors = room->getFloors();
    for (const HexCoord& cell : floors) {
        if (room->getWalkways().contains(cell)) {
            continue;
        }
        // Only cells off the walkways use up a random number, so a changed walkway shifts the
        // outcome for the cells after it.
        if (HexRandom::getUniformInt(0, 1) == 0) {
            room->addToFurnitureSpots(cell);
        }
    }
}

void HexCityBuilder::buildFarmRoom(HexCity& city, uint64_t roomId) {
    HexRoom* room = city.getRoom(roomId);
    const std::set<HexCoord> shape = room->getShape();
    // Unlike in a house, the border cells become floors too.
    for (const HexCoord& cell : shape) {
        room->addToFloors(cell);
        city.addToFloors(cell);
    }
}
