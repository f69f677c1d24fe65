// The ability that founds a city (TYPE START_CITY). It is carried by an item:
// on the tick after the item receives it, when the item lies on the terrain,
// it founds a city of its configured type around the item. The city's rooms
// are found by crawling the terrain outward from the item, room by room,
// through doors and along ladders; each room walked is typed against the
// city's room definitions by its floor tiles and furniture, and a room that
// some definition fits is built with its floors, walkways, furniture spots,
// stocked item types and citizens (one or more creatures beside each piece of
// furniture its definition names). The finished city is started and handed
// to the world's city manager, which owns it from then on.
//
// A city is founded at most once per instance: the founded city's id is kept
// (and saved with the ability), so a loaded world does not found it again.
// Passive: no creature can use it. Main thread only; the whole founding runs
// inside one tick and prints a timing line.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "cities/HexCityLibrary.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

class EventSubscription;
class HexAbilityLibrary;
class HexCity;
class HexEvent;

class StartCityAbility : public HexAbility {
public:
    StartCityAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                     uint64_t instanceId, uint64_t cityTypeId);
    ~StartCityAbility() override;

    // Reads a START_CITY definition (CITY_TYPE) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The city this instance founded; 0 while none. A non-zero id set before
    // the founding tick (the save loader) keeps it from founding another.
    uint64_t getCityId() const { return cityId; }
    void setCityId(uint64_t value) { cityId = value; }
    uint64_t getCityTypeId() const { return cityTypeId; }

    void processAbilityAddEvent(HexEvent* event);
    void processCityTickEvent();
    // Founds the city at the position unless this instance has one already.
    void createCity(const HexCoord& position);

    // ---- the crawl
    // Runs room crawls from the start and every start they queue.
    void crawlCity(const HexCoord& start);
    // One breadth-first room walk from the start; hands what it found to processRoom.
    void crawlRoom(const HexCoord& start, const std::set<uint64_t>& floorTiles);
    // A door in the direction: its far side becomes a room start.
    bool checkDoor(const HexCoord& pos, HexCoord2d::HexDirection direction, int clearance, int stepHeight);
    // A ladder in the direction one level down, level or up: its foot and top become room starts.
    bool checkLadder(const HexCoord& pos, HexCoord2d::HexDirection direction);

    // ---- room building
    // Builds one room of the city from the walked tiles, or nothing when no
    // room definition fits them or none of them is walkable.
    void processRoom(std::set<HexCoord> roomTiles, std::set<HexCoord> doorTiles);
    // The name of the best fitting room definition; "invalid" for none.
    std::string findRoomType(const std::set<HexCoord>& roomTiles) const;
    // The tiles a creature can stand on.
    std::set<HexCoord> filterRoomTiles(const std::set<HexCoord>& tiles) const;
    // The cells of the paths between the doors and from each door to the
    // room's farthest tile.
    std::set<HexCoord> calculateRoomWalkways(const std::set<HexCoord>& roomTiles,
                                             const std::set<HexCoord>& doorTiles) const;
    // The city type's first room definition of the name; an empty one for none.
    const HexCityLibrary::RoomDef& getRoomDef(const std::string& name) const;
    void createRoomCitizens(uint64_t roomId, const HexCityLibrary::RoomDef& def, const std::set<HexCoord>& roomTiles);
    void createRoomCitizen(uint64_t roomId, const HexCityLibrary::CitizenDef& citizen, const HexCoord& itemPos,
                           uint64_t nameListId);

    // Consecutive walked tiles that are neither floor nor ladder after which a room walk stops.
    static constexpr int32_t CRAWL_RUN_LIMIT = 200;

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t cityTypeId;            // city definition id; 0 when the name named none
    uint64_t itemId = 0;            // the carrying item; 0 until learned
    uint64_t cityId = 0;            // the founded city; 0 while none
    HexCityLibrary::CityDef cityDef; // copy of the definition of cityTypeId
    std::unique_ptr<HexCity> city;  // the city under construction, only while createCity runs
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> cityTickSubscription; // the pending founding tick
    std::set<HexCoord> visitedTiles; // every position any room walk has taken; never cleared
    std::deque<HexCoord> roomStarts; // room walks still to start, in the order queued
};
