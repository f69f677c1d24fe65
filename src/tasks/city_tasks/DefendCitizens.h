// Makes a city strike back at whoever attacks one of its citizens: the first
// attack by an outsider puts two kill tasks against the attacker into the
// city's pool. While the attacker stays targeted (until the first of its kill
// tasks ends) further attacks make nothing. Purely event driven: no passes,
// no crawler list, no queue limit.
// Main thread only.
#pragma once

#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexCity;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class DefendCitizens : public TaskCreator {
public:
    DefendCitizens(uint64_t taskClass, HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);
    ~DefendCitizens() override;

    // An attack on a citizen: under the conditions, an outsider not yet
    // targeted gets two kill tasks.
    void processAttackEvent(HexEvent* event);
    // A new citizen: its attacks are watched from now on (one watch each).
    void processCityAssignedEvent(HexEvent* event);
    void createTask(uint64_t targetCreatureId);
    void subscribeToTask(uint64_t taskId);
    // The end of a kill task releases its target.
    void validateFinishedTask(uint64_t taskId) override;

    const std::set<uint64_t>& getTargetedCreatures() const { return targetedCreatures; }
    // The citizens whose attacks are watched.
    std::set<uint64_t> getWatchedCitizens() const;
    std::size_t getTaskSubscriptionCount() const { return taskSubscriptions.size(); }

private:
    void watchCitizen(uint64_t creatureId);

    uint64_t taskClass; // interned class given to every task made
    HexWorld* world;    // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    HexCity* city;                       // not owned
    std::set<uint64_t> targetedCreatures; // attackers with an open kill task
    std::list<std::unique_ptr<EventSubscription>> eventSubscriptions;
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> citizenSubscriptions; // creature -> attack watch
    std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> taskSubscriptions;    // task id -> erasure watch
};
