// Which city and room each creature lives in. Only the queries exist so far;
// enrolling inhabitants comes with the city model, and until then every
// creature is homeless.
#pragma once

#include <cstdint>
#include <map>

class HexCityInhabitantTracker {
public:
    virtual ~HexCityInhabitantTracker() = default;

    // Id of the city the creature is an inhabitant of; 0 if none.
    uint64_t getCreatureCity(uint64_t creatureId) const {
        auto found = creatureCities.find(creatureId);
        return found == creatureCities.end() ? 0 : found->second;
    }
    // Id of the room the creature is assigned to; 0 if none.
    uint64_t getCreatureRoom(uint64_t creatureId) const {
        auto found = creatureRooms.find(creatureId);
        return found == creatureRooms.end() ? 0 : found->second;
    }

private:
    std::map<uint64_t, uint64_t> creatureCities; // creature id -> city id
    std::map<uint64_t, uint64_t> creatureRooms;  // creature id -> room id
};
