/*
 * Turns creatures reported by the city crawler into single ability tasks, one per creature. A
 * report puts the creature among the candidates; each pass pops candidates, asks the sample
 * ability whether they can be targeted, and publishes a task for those that pass. Publishing moves
 * the creature to the held set, whose size is what the queue limit bounds. When the task is
 * erased, validateFinishedTask releases the creature and so makes room for another.
 */
#include "tasks/city_tasks/UseAbilityOnCreatures.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "creatures/HexCreature.h"
#include "events/EventSubscription.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"

UseAbilityOnCreatures::UseAbilityOnCreatures(uint64_t creatureListId, uint64_t abilityTypeId, uint64_t taskClass,
                                             int32_t maxTaskQueueSize, HexWorld* world, uint64_t cityId,
                                             HexCityTaskManager* cityTaskManager)
    : abilityTypeId(abilityTypeId), taskClass(taskClass), maxTaskQueueSize(maxTaskQueueSize), world(world),
      cityId(cityId), cityTaskManager(cityTaskManager) {
    // Made before the watch and the passes are set up, because createTasks uses the sample without
    // a null test.
    abilitySample = HexAbilityLibrary::getInstance()->makeAbility(world, abilityTypeId, 0);
    watchCrawledCreatures(
        world, cityId, creatureListId,
        [this](uint64_t creatureId, int32_t distance) { processCrawlerCreature(creatureId, distance); });
    startPasses(PASS_PERIOD);
}

void UseAbilityOnCreatures::processCrawlerCreature(uint64_t creatureId, int32_t distance) {
    if (candidates.isKnownOrHeld(creatureId)) {
        return;
    }
    candidates.push(creatureId, distance);
}

void UseAbilityOnCreatures::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
}

void UseAbilityOnCreatures::createTasks() {
    if (!checkConditions()) {
        return;
    }
    // The size is compared as a signed number, so a negative limit stops the loop at once instead
    // of turning into a huge unsigned one. With a limit of 3 and 2 held, one more creature is
    // served; a refused creature adds nothing to the held set, so the loop goes on to the next
    // candidate.
    while (!candidates.empty() && static_cast<int64_t>(candidates.getHeld().size()) < maxTaskQueueSize) {
        const uint64_t creatureId = candidates.pop();
        // A creature that is gone, or that the ability refuses, is dropped
        // until the crawler reports it again.
        if (world->getCreature(creatureId)->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) == 1 &&
            abilitySample->canTargetCreature(creatureId)) {
            createTask(creatureId);
        }
    }
}

void UseAbilityOnCreatures::createTask(uint64_t creatureId) {
    publishTask(world, cityTaskManager,
                std::make_unique<HexUseAbilityTypeOnCreatureTask>(taskClass, cityId, abilityTypeId, creatureId, world));
    // This hold is what raises the count that createTasks tests; without it the loop would run
    // through the whole queue.
    candidates.hold(creatureId);
}

void UseAbilityOnCreatures::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    // The type test guards the cast. The target is read while the task can still be found, before
    // the watch is dropped.
    if (task->getTaskType() == HexTask::USE_ABILITY_TYPE_ON_CREATURE) {
        candidates.release(static_cast<HexUseAbilityTypeOnCreatureTask*>(task)->targetCreatureId);
    }
    unsubscribeFromTask(taskId);
}
