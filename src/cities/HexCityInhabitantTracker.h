// Which city and room each creature lives in, for the allegiance test, the
// city task creators, the behaviours that send creatures home and the status
// windows. Fed by the city events: CITY_ASSIGNED_EVENT and
// ROOM_ASSIGNED_EVENT enrol a creature, CREATURE_DESTROYED_EVENT forgets it.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCityInhabitantTracker {
public:
    explicit HexCityInhabitantTracker(HexWorld* world);
    virtual ~HexCityInhabitantTracker();

    // Makes the creature an inhabitant of the city, assigned to the room (0 for
    // none); a city of 0 forgets the creature. For set-ups that do not go
    // through a city's events.
    void addInhabitant(uint64_t creatureId, uint64_t cityId, uint64_t roomId);
    // Forgets the creature's city and room.
    void removeInhabitant(uint64_t creatureId);

    // Id of the city the creature is an inhabitant of; 0 if none.
    uint64_t getCreatureCity(uint64_t creatureId) const;
    // Id of the room the creature is assigned to; 0 if none.
    uint64_t getCreatureRoom(uint64_t creatureId) const;

    void processCreatureDestroyedEvent(HexEvent* event);
    void processCityAssignedEvent(HexEvent* event);
    void processRoomAssignedEvent(HexEvent* event);

private:
    HexWorld* world;                                          // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unordered_map<uint64_t, uint64_t> creatureCities;    // creature id -> city id
    std::unordered_map<uint64_t, uint64_t> creatureRooms;     // creature id -> room id
};
