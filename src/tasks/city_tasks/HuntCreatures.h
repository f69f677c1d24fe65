// Sends a city's citizens hunting the creatures of one creature list that its
// crawler finds (only those standing in the city, if so configured): nearest
// first, up to four hunts open at a time. A hunt fetches the hunting tool
// when an ability type is configured, then kills. When a kill task ends and
// its target is dead, the creator loots what it left: the items in its
// corpse are picked up and the corpse is harvested with the ability type;
// when a harvest ends, the items it produced on the corpse's tile are picked
// up.
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/city_tasks/CreatureCandidates.h"
#include "tasks/city_tasks/TaskCreator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexCityTaskManager;
class HexEvent;
class HexMultiTask;
class HexWorld;

class HuntCreatures : public TaskCreator {
public:
    static constexpr int32_t PASS_PERIOD = 200;  // ticks between passes
    static constexpr std::size_t MAX_HUNTS = 4; // creatures hunted at a time

    // An ability type of 0: hunts without a tool, and corpses are not harvested.
    HuntCreatures(uint64_t creatureListId, uint64_t abilityTypeId, uint64_t taskClass, bool onlyInCity,
                  HexWorld* world, uint64_t cityId, HexCityTaskManager* cityTaskManager);

    // Crawler callback: records the creature unless it waits, is hunted, or
    // (only in the city) stands outside the city.
    void processCrawlerCreature(uint64_t creatureId, int32_t distance);
    // One pass: the creation loop, then the next pass.
    void processTickUpdateEvent(HexEvent* event) override;
    // Under the conditions, hunts the nearest valid candidates while fewer
    // than four creatures are hunted.
    void createTasks();
    void createTask(uint64_t creatureId);
    // A kill task that ends releases its target and loots what it left; a
    // harvest that ends picks up what it produced.
    void validateFinishedTask(uint64_t taskId) override;

    // Loots a dead creature's corpses; nothing for a living one or one the world no longer holds.
    void createLootTasks(uint64_t creatureId);
    // Every item of the corpse type on the tile: its contents are picked up
    // and it is harvested.
    void processTargetLoot(const HexCoord& pos, uint64_t corpseTypeId);
    // One job picking up everything in the container; none for an empty one.
    void processContainerLoot(uint64_t containerId);
    // A harvest task on the corpse, straight into the pool.
    void processHarvestCorpse(uint64_t corpseItemId);
    // One job picking up the items on the tile that the loot tables can make.
    void createPickHarvestTasks(const HexCoord& pos, const std::vector<uint64_t>& lootIds);

    const CreatureCandidates& getCandidates() const { return candidates; }
    const std::set<uint64_t>& getTargetedCreatures() const { return candidates.getHeld(); }

private:
    // The empty multi task that every job of the creator starts from.
    std::unique_ptr<HexMultiTask> makeJob() const;
    // Adds a filled job to the task manager and the pool; destroys an empty one.
    void publishJob(std::unique_ptr<HexMultiTask> job);
    // A pick task of the item's whole stack, added to the job.
    void addPick(HexMultiTask& job, uint64_t itemId);

    uint64_t abilityTypeId; // the hunting and harvesting ability; 0: none
    uint64_t taskClass;     // interned class given to every task made
    bool onlyInCity;        // only creatures standing on the city's tiles
    HexWorld* world;        // not owned
    uint64_t cityId;
    HexCityTaskManager* cityTaskManager; // the city's pool; not owned
    CreatureCandidates candidates; // waiting for a pass, and those with an open task
};
