/*
 * Keeps one hash map from tile to city id, where registration writes a city's floors with the
 * levels over them and a lookup reads back the last id written.
 */
#include "cities/HexCityTileTracker.h"

#include "cities/HexCity.h"

HexCityTileTracker::HexCityTileTracker(HexWorld* world) : world(world) {}

void HexCityTileTracker::addTileToCity(const HexCoord& tile, uint64_t cityId) { tileCities[tile] = cityId; }

uint64_t HexCityTileTracker::getTileCity(const HexCoord& tile) const {
    auto found = tileCities.find(tile);
    return found == tileCities.end() ? 0 : found->second;
}

void HexCityTileTracker::registerCityFloors(const HexCity& city) {
    // A placeholder city leaves the map untouched.
    if (city.isPlaceholder()) {
        return;
    }
    for (const HexCoord& floor : city.getFloors()) {
        for (int32_t level = 0; level <= LEVELS_ABOVE_FLOOR; ++level) {
            addTileToCity(HexCoord(floor.q, floor.r, floor.z + level), city.getId());
        }
    }
}
