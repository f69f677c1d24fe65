// Which city and room each creature lives in, for the allegiance test, the
// city task creators and the status windows. Only the records and their
// queries exist so far; the city model enrols and removes inhabitants as
// cities are founded, rooms assigned and citizens die.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

class HexCityInhabitantTracker {
public:
    virtual ~HexCityInhabitantTracker() = default;

    // Makes the creature an inhabitant of the city, assigned to the room (0 for none).
    void addInhabitant(uint64_t creatureId, uint64_t cityId, uint64_t roomId);
    // Forgets the creature's city and room.
    void removeInhabitant(uint64_t creatureId);

    // Id of the city the creature is an inhabitant of; 0 if none.
    uint64_t getCreatureCity(uint64_t creatureId) const;
    // Id of the room the creature is assigned to; 0 if none.
    uint64_t getCreatureRoom(uint64_t creatureId) const;

private:
    std::map<uint64_t, uint64_t> creatureCities; // creature id -> city id
    std::map<uint64_t, uint64_t> creatureRooms;  // creature id -> room id
};
