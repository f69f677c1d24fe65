// Makes a city's citizens work tiles: loot them by hand (pick berries from a
// bush tile), or use an ability of a given type on them (mine, dig, till).
// The city's crawler reports the tiles of one tile list around the city; the
// creator keeps those that pass its tile conditions (in a room of a listed
// type, on a farm plot of a listed type, under a tile of a given list),
// nearest first, and every 2000 ticks groups them into jobs of up to 10 tiles
// lying near each other while fewer than max_task_queue_size tiles are held
// by its open jobs. A tile belongs to at most one open job.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/CrawledCandidates.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

class EventSubscription;
class HexCity;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class UseTiles : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 2000;        // ticks between passes
    static constexpr int32_t MAX_CANDIDATES_PER_JOB = 10; // candidates a job looks at
    static constexpr int32_t JOB_RADIUS = 20;           // tiles of a job lie closer than this to the first

    using Candidates = CrawledCandidates<HexCoord>;

    // A top tile list of 0: no condition on the tile above. An ability type
    // of 0: the tiles are used by hand.
    UseTiles(uint64_t tileListId, uint64_t topTileListId, uint64_t abilityTypeId, uint64_t taskClass,
             int32_t maxTaskQueueSize, HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);

    // Condition values, added once each right after construction.
    void addRoomType(const std::string& roomType) { roomTypes.insert(roomType); }
    void addFarmPlotType(uint64_t plotTypeId) { farmPlotTypes.insert(plotTypeId); }

    // In a room of a listed type, or above the floor of one; true without room types.
    bool checkRoomTypeCondition(const HexCoord& tile) const;
    // On a plot of this city of a listed type; true without plot types.
    bool checkFarmPlotTypeCondition(const HexCoord& tile) const;
    // The tile above is of the top tile list; true without a list.
    bool checkTopTileCondition(const HexCoord& tile) const;

    // Crawler callback; the tile type is not used.
    void processCrawlerTile(const HexCoord& tile, uint64_t tileTypeId, int32_t distance);
    // One pass: under the conditions, jobs while tiles wait and the limit
    // allows; then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    void createTasks();
    // One job of up to 10 tiles around the nearest candidate.
    void createTask();
    // A use task that ends releases its tile.
    void validateFinishedTask(uint64_t taskId) override;

    const std::set<HexCoord>& getKnownTiles() const { return candidates.getKnown(); }
    const Candidates::Queue& getCandidates() const { return candidates.getQueue(); }
    const std::set<HexCoord>& getTargetedTiles() const { return candidates.getHeld(); }
    uint64_t getTaskClass() const { return taskClass; }
    int32_t getMaxTaskQueueSize() const { return maxTaskQueueSize; }
    uint64_t getAbilityTypeId() const { return abilityTypeId; }

private:
    uint64_t tileListId;     // the tile list whose tiles the crawler reports
    uint64_t topTileListId;  // 0, or the list the tile above must belong to
    uint64_t abilityTypeId;  // the ability used on the tiles; 0: used by hand
    uint64_t taskClass;      // interned class given to every task made
    int32_t maxTaskQueueSize; // most tiles held by open jobs (a job may pass it by up to 9)
    HexWorld* world;         // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    Candidates candidates;               // waiting for a job, nearest first; and those held by an open use task
    std::set<std::string> roomTypes;     // empty: no room condition
    std::set<uint64_t> farmPlotTypes;    // interned plot type names; empty: no plot condition
    HexCity* city; // not owned
};
