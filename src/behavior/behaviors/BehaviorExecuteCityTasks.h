// Brain keyword "executeCityTasks(max_distance)": a citizen takes the tasks
// of its city's pool that its job allows (the job's task classes, in the
// job's order), the nearest first, and carries them out one at a time (see
// BehaviorExecuteTasks). It passes over the tasks it could not begin as it is
// (TaskExecutorMaker::canBegin: a pick it has no place or load left for),
// which stay in the pool for another citizen. It looks only after its creature's first
// CITY_ASSIGNED_EVENT, again whenever a task ends, and 200 to 210 ticks after
// a look that found nothing. A maximum distance above 0 bounds the search to
// min(distance / 10 + 1, 20) rings of task cells and skips tasks without a
// place; 0 or less searches every ring, then the tasks without a place.
// Until the world's waypoint graph has been linked once (at most
// HexGlobalPathFinder::ROUTE_WAIT_TICKS) it takes no task that begins with a
// pick: its walk to the item would fail for want of a route.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorExecuteTasks.h"

#include <functional>

class HexCityTaskManager;

class BehaviorExecuteCityTasks : public BehaviorExecuteTasks {
public:
    // The pool of open tasks of a city; null when the city has none.
    using CityTaskPoolLookup = std::function<HexCityTaskManager*(uint64_t cityId)>;

    BehaviorExecuteCityTasks(HexWorld* world, int maxDistance);
    ~BehaviorExecuteCityTasks() override;

    void initialize(unsigned long long creatureId, ScoreCallback callback) override;
    std::string getName() const override { return "BehaviorExecuteCityTasks"; }

    uint64_t getCurrentCityId() const { return currentCityId; }
    int getMaxDistance() const { return maxDistance; }
    // Replaces where the city pools are found (by default: the world's city
    // task director; tests give their own pools).
    void setCityTaskPoolLookup(CityTaskPoolLookup lookup) { poolLookup = std::move(lookup); }
    // Replaces the check that routes can be planned (by default: the world's
    // global path finder has no waypoints or has linked them once).
    void setRoutesReady(std::function<bool()> check) { routesReady = std::move(check); }

    void processCityAssignedEvent(HexEvent* event);
    void processTickEvent(HexEvent* event);

protected:
    uint64_t takeTask() override;
    uint64_t getTaskCityId() const override { return currentCityId; }
    void nothingFound() override;
    std::string getSourceDebugLine() const override;

private:
    int maxDistance;            // 0 or less: no limit
    uint64_t currentCityId = 0; // from the latest CITY_ASSIGNED_EVENT
    CityTaskPoolLookup poolLookup;
    std::function<bool()> routesReady;
    std::unique_ptr<EventSubscription> recheckSubscription; // the pending re-check one-shot
    uint32_t nextCheckTick = 0;                             // tick of the pending re-check
};
