// Which city each tile belongs to: a city's floor tiles and the four levels
// above each. The city task creators that extract, hunt and keep stock lists
// ask it whether a crawled item or creature lies on a city tile. Entries are
// only ever added; a later city's entry for a tile replaces an earlier one.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <unordered_map>

class HexCity;
class HexWorld;

class HexCityTileTracker {
public:
    // Levels above a floor tile that still belong to its city.
    static constexpr int32_t LEVELS_ABOVE_FLOOR = 4;

    explicit HexCityTileTracker(HexWorld* world);
    virtual ~HexCityTileTracker() = default;

    void addTileToCity(const HexCoord& tile, uint64_t cityId);
    // The tile's city; 0 for none.
    uint64_t getTileCity(const HexCoord& tile) const;
    // Registers every floor tile of the city and the four levels above it.
    void registerCityFloors(const HexCity& city);

private:
    HexWorld* world;                                  // not owned
    std::unordered_map<HexCoord, uint64_t> tileCities; // tile -> city id
};
