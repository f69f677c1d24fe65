// Makes a city's citizens use one ability type on creatures its crawler finds
// around the city (those of one creature list): nearest first, each creature
// by one task at a time, and fewer than max_task_queue_size creatures served
// at once. A creature that the ability cannot target is dropped until the
// crawler reports it again.
// Main thread only.
#pragma once

#include "abilities/HexAbility.h"
#include "tasks/city_tasks/CreatureCandidates.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

class EventSubscription;
class HexAbility;
class HexCityTaskManager;
class HexEvent;
class HexWorld;

class UseAbilityOnCreatures : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200; // ticks between passes

    UseAbilityOnCreatures(uint64_t creatureListId, uint64_t abilityTypeId, uint64_t taskClass, int32_t maxTaskQueueSize,
                          HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);

    // Crawler callback: records the creature unless it waits or is served.
    void processCrawlerCreature(uint64_t creatureId, int32_t distance);
    // One pass: the creation loop, then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // Under the conditions, serves the nearest candidates while the limit allows.
    void createTasks();
    void createTask(uint64_t creatureId);
    // The end of a task releases its creature.
    void validateFinishedTask(uint64_t taskId) override;

    const CreatureCandidates& getCandidates() const { return candidates; }
    const std::set<uint64_t>& getTargetedCreatures() const { return candidates.getHeld(); }

private:
    uint64_t abilityTypeId;
    uint64_t taskClass;       // interned class given to every task made
    int32_t maxTaskQueueSize; // most creatures with an open task
    HexWorld* world;          // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    // An instance of the ability, only asked whether a creature can be targeted.
    std::unique_ptr<HexAbility> abilitySample;
    CreatureCandidates candidates; // waiting for a pass, and those with an open task
};
