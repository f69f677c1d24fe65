// Writes a city record into the terrain: the ground under its area, its roads,
// its plots and its house rooms with walls, storeys, a stepped roof, doors,
// windows, stairs and furniture spots, then registers its floors with the
// world's tile tracker. Cities in play are founded on standing terrain and
// saved records are restored as they were, so the running system only uses
// registerCityFloors (the city save loader); the rest builds a city from a
// record where a tool or a test lays one out.
//
// Terrain writes go through the generators' guarded tile write and post no
// event. Every walk over a set of cells runs in ascending cell order. Tile
// types are looked up by name: "air", "wood", "wall_white", "red_dirt" (the
// roof), "wood_door" and "grass". Main thread only; keeps no state.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "geometry/HexCoord.h"

#include <cstdint>

class HexCity;
class HexWorld;

class HexCityBuilder {
public:
    explicit HexCityBuilder(HexWorld* world);
    virtual ~HexCityBuilder() = default;

    // Registers every floor tile of the city and the four levels above it.
    static void registerCityFloors(const HexCity& city, HexWorld* world);

    // Ground, roads, plots, every room in room id order, then the floors' registration.
    void buildCity(HexCity& city);
    // The city's ground type under every area cell below level 64, air above
    // it, and ground down to the first opaque tile; the top cell becomes a floor.
    void buildCityGround(HexCity& city);
    // Rows of road tiles inside the area. A road whose end does not lie on the
    // straight line from its start in its direction is left out.
    void buildCityRoads(HexCity& city);
    // Grass under room and farm plots; tile type 0 under any other plot.
    void buildCityPlots(HexCity& city);
    void buildCityRooms(HexCity& city);
    // A "house" room is built; any other room type is left untouched.
    void buildCityRoom(HexCity& city, uint64_t roomId);
    void buildCityHouseRoom(HexCity& city, uint64_t roomId);
    // Makes every cell of the room's shape a floor of the room and the city; writes no tile.
    void buildFarmRoom(HexCity& city, uint64_t roomId);

    // Levels of a column that get ground.
    static constexpr int32_t GROUND_LEVELS = HEX_COLUMN_HEIGHT;

private:
    HexWorld* world; // not owned
};
