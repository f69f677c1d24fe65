// One piece of work a creature can be given: pick up an item, stock it, use a
// tile, kill a creature, or an ordered list of such steps (a multi task). Every
// task kind derives from this record. The world's task manager is the only
// owner of task objects; everybody else (pools, queues, executors, creators,
// the debug views) holds task ids and looks the task up when needed.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <optional>
#include <string>

class HexWorld;

class HexTask {
public:
    // The kinds of task; the executor of a task is chosen by it. NO_TASK is
    // carried only by the task manager's placeholder for unknown ids.
    enum TaskType : uint32_t {
        NO_TASK = 0,
        MULTI_TASK = 1,
        PICK_ITEM = 2,
        DROP_ITEM = 3,
        STOCK_ITEM = 4,
        USE_ITEM = 5,
        USE_ITEM_ON_TERRAIN = 6,
        PICK_ITEM_WITH_ABILITY = 7,
        USE_ABILITY_TYPE_ON_TERRAIN = 8,
        USE_ABILITY_TYPE_ON_ITEM = 9,
        USE_ABILITY_TYPE_ON_CREATURE = 10,
        USE_TILE = 11,
        KILL_CREATURES = 12,
        CRAFT_ITEM = 13,
        FREE_INVENTORY = 14,
    };

    // Draws the task's id from the id maker; the claim id starts equal to it.
    HexTask(TaskType taskType, uint64_t taskClass, uint64_t cityId, HexWorld* world);
    virtual ~HexTask();
    HexTask(const HexTask&) = delete;
    HexTask& operator=(const HexTask&) = delete;

    // Moves the task's item claims under another claim id (a multi task taking
    // the task over). The base only records the new claim id.
    virtual void overrideClaims(uint64_t newClaimId);
    // Where the task happens; empty for a task without a place. The city pool
    // files a task by this value when the task enters it.
    virtual std::optional<HexCoord> getTaskPos() const;
    // A one-line text for debugging.
    virtual std::string getDescription() const;

    uint64_t getId() const { return id; }
    uint64_t getClaimId() const { return claimId; }
    TaskType getTaskType() const { return taskType; }
    uint64_t getTaskClass() const { return taskClass; }
    uint64_t getCityId() const { return cityId; }
    HexWorld* getWorld() const { return world; }

    // "NO_TASK" .. "FREE_INVENTORY"; "UNKNOWN_TASK" for any other value.
    static std::string taskTypeToString(uint32_t taskType);
    // The interned text of the class; "UNKNOWN_TASK" when it is empty.
    static std::string taskClassToString(uint64_t taskClass);

protected:
    // For the kinds that reserve one item: claims it for the task's city under
    // the task's id (a refusal only shows when the executor claims the item
    // itself), and moves that reservation under a new claim id.
    void claimItem(uint64_t itemId);
    void moveItemClaim(uint64_t itemId, uint64_t newClaimId);

    uint64_t id;        // unique, from the id maker; never changes
    uint64_t claimId;   // id under which the task's item claims are held: its own id or its multi task's
    TaskType taskType;  // fixed by the kind's constructor
    uint64_t taskClass; // interned class name; jobs list the classes their workers may take
    uint64_t cityId;    // the city the task works for; 0 for none (its claims are then never recorded)
    HexWorld* world;    // not owned
};
