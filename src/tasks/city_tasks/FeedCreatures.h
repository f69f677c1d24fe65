// Makes a city's citizens carry food from the city's stock to starving
// creatures: its own citizens, or wild creatures that belong to no city. The
// city's crawler reports the creatures of one creature list; at each pass the
// nearest ones at or below 5 per cent of their nutrition get a feeding job
// (pick the food from stock, drop it beside the creature) while fewer than
// max_task_queue_size creatures are being fed. A creature served is left
// alone for 2000 ticks after its job ends.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/CreatureCandidates.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class EventSubscription;
class HexCityStockManager;
class HexCityTaskManager;
class HexCreature;
class HexEvent;
class HexWorld;

class FeedCreatures : public TaskCreator {
public:
    enum FeedTargets : int32_t {
        WILD = 0,     // creatures that are inhabitants of no city
        CITIZENS = 1, // inhabitants of this city
    };

    static constexpr int32_t PASS_PERIOD = 200;       // ticks between passes
    static constexpr uint32_t FEEDING_PAUSE = 2000;   // ticks a served creature is left alone
    static constexpr int32_t HUNGER_PERCENT = 5;      // fed at or below this share of its maximum

    FeedCreatures(FeedTargets targets, uint64_t creatureListId, uint64_t itemListId, int32_t foodAmount,
                  uint64_t taskClass, int32_t maxTaskQueueSize, HexWorld* world, uint64_t cityId,
                  HexCityTaskManager* cityTaskManager);

    // Crawler callback: records the creature unless it waits or is being fed.
    void processCrawlerCreature(uint64_t creatureId, int32_t distance);
    // One pass: drops the expired pauses, runs the creation loop, then
    // schedules the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // Under the conditions, feeds the nearest starving candidates while the
    // limit allows; stops at the first one for which no food is found.
    void createTasks();
    // A feeding job for the creature; false when the stock has no food.
    bool createTask(uint64_t creatureId);
    // The end of a feeding job releases its creature and starts its pause.
    void validateFinishedTask(uint64_t taskId) override;

    // Valid, alive, of the targeted allegiance, not pausing, and starving.
    bool isValidTarget(const HexCreature* creature) const;
    // Unclaimed stock items of the first food type that has any, up to the
    // food amount: (item ids, units found).
    std::pair<std::vector<uint64_t>, uint32_t> findFoodInStock();
    // A walkable, free, empty cell beside the creature at its height, one
    // above or one below; the creature's own cell when there is none.
    HexCoord findDropPos(const HexCreature* creature) const;

    const CreatureCandidates& getCandidates() const { return candidates; }
    const std::set<uint64_t>& getTargetedCreatures() const { return candidates.getHeld(); }
    const std::map<uint64_t, uint32_t>& getFeedingCooldowns() const { return feedingCooldowns; }

private:
    FeedTargets targets;
    uint64_t itemListId;      // the food item types
    int32_t foodAmount;       // most units one job brings
    uint64_t taskClass;       // interned class given to every task made
    int32_t maxTaskQueueSize; // most creatures with an open feeding job
    HexWorld* world;          // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    HexCityStockManager* stockManager;   // the city's; not owned
    CreatureCandidates candidates; // waiting for a pass, and those with an open task
    std::unordered_map<uint64_t, uint64_t> fedCreatures; // feeding job -> its creature
    std::map<uint64_t, uint32_t> feedingCooldowns;       // creature -> tick before which it is not fed
};
