// Makes a city go after thieves: when an item the city holds is taken by a
// creature who is no citizen, the holder gets two kill tasks in the city's
// pool, unless it is already targeted (until the first of its kill tasks
// ends). The stolen item itself plays no part in the tasks. Purely event
// driven: no passes, no crawler list, no queue limit.
// Main thread only.
#pragma once

#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class DefendItems : public TaskCreator {
public:
    DefendItems(uint64_t taskClass, HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);
    ~DefendItems() override;

    // A theft from the city: under the conditions, a holder not yet targeted
    // gets two kill tasks.
    void processStolenItemEvent(HexEvent* event);
    void createTask(uint64_t targetCreatureId);
    void subscribeToTask(uint64_t taskId);
    // The end of a kill task releases its target.
    void validateFinishedTask(uint64_t taskId) override;

    const std::set<uint64_t>& getTargetedCreatures() const { return targetedCreatures; }
    std::size_t getTaskSubscriptionCount() const { return taskSubscriptions.size(); }

private:
    uint64_t taskClass; // interned class given to every task made
    HexWorld* world;    // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    std::set<uint64_t> targetedCreatures; // thieves with an open kill task
    std::list<std::unique_ptr<EventSubscription>> eventSubscriptions;
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> taskSubscriptions; // task id -> erasure watch
};
