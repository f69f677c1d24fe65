// One city of the world: its area, the floor tiles its inhabitants stand on,
// its roads, its plots, its rooms and its inhabitants. Cities are made by the
// city founding ability (fresh id) and the city save loader (saved id), filled
// by them and handed to the world's HexCityManager, which owns them. Task
// creators, behaviours, task executors, the job manager, the console and the
// debug web server find a city through HexCityManager::getCity and read it
// through the getters below.
//
// Once initialised (server only) the city watches its own cells: an item put
// down or taken away on a floor tile or a room cell, or up to three levels
// above one, becomes ITEM_PLACED_ON_CITY_EVENT or
// ITEM_REMOVED_FROM_CITY_EVENT. Joining the city and being given a room are
// announced as CITY_ASSIGNED_EVENT and ROOM_ASSIGNED_EVENT, which the world's
// inhabitant tracker follows.
//
// The placeholder city that look-ups give for unknown ids ignores every
// write and is never started.
//
// Threads: main thread only, except that the city's crawl reads the floors
// and roads without a lock; both are complete before initialize and do not
// change while the city runs.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class EventSubscription;
class HexCityCrawler;
class HexCityFurnitureManager;
class HexCityStockManager;
class HexEvent;
class HexRoom;
class HexWorld;

class HexCity {
public:
    struct RoadDef {
        HexCoord start;
        HexCoord end;
        int32_t width = 0; // parallel rows of road tiles
    };

    // An empty city with a fresh id (the founding ability).
    explicit HexCity(HexWorld* world);
    // An empty city with the given id (the save loader); draws no id.
    HexCity(HexWorld* world, uint64_t id);
    virtual ~HexCity();
    HexCity(const HexCity&) = delete;
    HexCity& operator=(const HexCity&) = delete;

    // The city that stands for every unknown city id: empty, deaf to every
    // setter and never started.
    static std::unique_ptr<HexCity> makePlaceholder(HexWorld* world);
    bool isPlaceholder() const { return placeholder; }

    // Starts the city once it is filled (server only): watches its cells for
    // item placements and removals, starts its rooms, then its furniture and
    // stock managers, then its crawler.
    void initialize();
    // Stops what initialize started; the crawler thread ends first.
    void terminate();
    // The city's crawler, never null (the placeholder's never crawls).
    HexCityCrawler* getCityCrawler() const { return crawler.get(); }
    // The city's furniture and stock, never null (the placeholder's stay empty).
    HexCityFurnitureManager* getFurnitureManager() const { return furnitureManager.get(); }
    HexCityStockManager* getStockManager() const { return stockManager.get(); }

    uint64_t getId() const { return id; }
    void setTypeId(uint64_t value);
    uint64_t getTypeId() const { return typeId; }
    HexWorld* getWorld() const { return world; }

    void setArea(const std::set<HexCoord>& cells);
    const std::set<HexCoord>& getArea() const { return area; }
    void setGroundType(uint64_t tileTypeId);
    uint64_t getGroundType() const { return groundType; }
    void setRoadType(uint64_t tileTypeId);
    uint64_t getRoadType() const { return roadType; }
    void addRoad(const HexCoord& start, const HexCoord& end, int32_t width);
    const std::vector<RoadDef>& getRoads() const { return roads; }
    void setRoadTiles(const std::set<HexCoord>& cells);
    const std::set<HexCoord>& getRoadTiles() const { return roadTiles; }

    // The floors alone: neither touches the floor-to-room map nor the world's
    // tile tracker.
    void addToFloors(const HexCoord& cell);
    void removeFromFloors(const HexCoord& cell);
    const std::set<HexCoord>& getFloors() const { return floors; }
    // Whether the exact cell, level included, is one of the floors.
    bool isTileInCity(const HexCoord& cell) const;
    // The smallest road tile; for a city without roads (every founded one)
    // the smallest floor tile, then the smallest area cell, then (0,0,0).
    HexCoord getCityCenter() const;

    // Files the cells as a new plot of that type under a fresh id.
    void addPlot(const std::set<HexCoord>& cells, const std::string& plotType);
    const std::map<uint64_t, std::set<HexCoord>>& getAllPlots() const { return plots; }
    const std::map<uint64_t, std::string>& getAllPlotTypes() const { return plotTypes; }
    // The plot's cells; one shared empty set for an unknown id.
    const std::set<HexCoord>& getPlot(uint64_t plotId) const;
    // The plot's type name; "invalid" for an unknown id.
    std::string getPlotType(uint64_t plotId) const;
    // The ids of the plots of that type, kept up to date as plots are added.
    const std::set<uint64_t>& getPlots(const std::string& plotType);

    // Maps every floor cell of the room to it (replacing an earlier room's
    // entry), then keeps the room unless one with its id is already kept, in
    // which case the new room is dropped.
    void addRoom(std::unique_ptr<HexRoom> room);
    const std::map<uint64_t, std::unique_ptr<HexRoom>>& getAllRooms() const { return rooms; }
    // The room, never null: the world's placeholder room for an unknown id.
    HexRoom* getRoom(uint64_t roomId) const;
    // The room whose floor holds the cell; 0 for none.
    uint64_t getPosRoom(const HexCoord& cell) const;

    // Makes the creature an inhabitant and posts CITY_ASSIGNED_EVENT; an
    // inhabitant already is one and nothing is posted.
    void addInhabitant(uint64_t creatureId);
    // Records the inhabitant's room and posts ROOM_ASSIGNED_EVENT, also when
    // the room does not change; ignored for a creature that is no inhabitant.
    void setInhabitantRoom(uint64_t creatureId, uint64_t roomId);
    const std::set<uint64_t>& getAllInhabitants() const { return inhabitants; }
    const std::map<uint64_t, uint64_t>& getAllInhabitantsRooms() const { return inhabitantRooms; }

    void setAsPlayerCity(bool value);
    bool isPlayerCity() const { return playerCity; }
    void setInhabitantTypeId(uint64_t value);
    uint64_t getInhabitantTypeId() const { return inhabitantTypeId; }

    // The cells whose item events the city turns into city events: every
    // floor tile and room cell and the three levels above each.
    std::set<HexCoord> getWatchedCells() const;

    void processItemPlacedEvent(HexEvent* event);
    void processItemRemovedEvent(HexEvent* event);

    // Levels above a floor or room cell whose items still count as the city's.
    static constexpr int32_t WATCHED_LEVELS_ABOVE = 3;

private:
    uint64_t id;
    uint64_t typeId = 0;           // city definition type id
    HexWorld* world;               // not owned
    uint64_t inhabitantTypeId = 0; // a creature type id kept for the city
    uint64_t groundType = 0;       // tile type id of the ground
    uint64_t roadType = 0;         // tile type id of the roads
    std::set<HexCoord> area;       // the cells the city claims
    std::vector<RoadDef> roads;    // in the order added
    std::set<HexCoord> roadTiles;  // cells covered by roads
    std::set<HexCoord> floors;     // cells the inhabitants stand on
    std::map<uint64_t, std::set<HexCoord>> plots;      // plot id -> cells
    std::map<uint64_t, std::string> plotTypes;         // plot id -> plot type name
    std::map<std::string, std::set<uint64_t>> plotsByType; // answers of getPlots
    std::map<uint64_t, std::unique_ptr<HexRoom>> rooms;   // room id -> room
    std::map<HexCoord, uint64_t> floorRooms;           // room floor cell -> room id
    std::set<uint64_t> inhabitants;                    // creature ids
    std::map<uint64_t, uint64_t> inhabitantRooms;      // creature id -> room id
    bool playerCity = false;
    bool placeholder = false;                          // the shared stand-in for unknown ids
    bool started = false;                              // initialize ran
    mutable std::unique_ptr<HexRoom> ownInvalidRoom;   // stand-in room when the world has no city manager
    std::vector<std::unique_ptr<EventSubscription>> itemSubscriptions; // per watched cell and kind
    std::unique_ptr<HexCityFurnitureManager> furnitureManager;
    std::unique_ptr<HexCityStockManager> stockManager;
    // Last, so it is destroyed first: its thread reads the floors and roads.
    std::unique_ptr<HexCityCrawler> crawler;
};
