#include "cities/HexCityInhabitantTracker.h"

void HexCityInhabitantTracker::addInhabitant(uint64_t creatureId, uint64_t cityId, uint64_t roomId) {
    if (cityId == 0) {
        removeInhabitant(creatureId);
        return;
    }
    creatureCities[creatureId] = cityId;
    if (roomId != 0) {
        creatureRooms[creatureId] = roomId;
    } else {
        creatureRooms.erase(creatureId);
    }
}

void HexCityInhabitantTracker::removeInhabitant(uint64_t creatureId) {
    creatureCities.erase(creatureId);
    creatureRooms.erase(creatureId);
}

uint64_t HexCityInhabitantTracker::getCreatureCity(uint64_t creatureId) const {
    auto found = creatureCities.find(creatureId);
    return found == creatureCities.end() ? 0 : found->second;
}

uint64_t HexCityInhabitantTracker::getCreatureRoom(uint64_t creatureId) const {
    auto found = creatureRooms.find(creatureId);
    return found == creatureRooms.end() ? 0 : found->second;
}
