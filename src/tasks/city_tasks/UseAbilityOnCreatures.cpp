#include "tasks/city_tasks/UseAbilityOnCreatures.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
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
    abilitySample = HexAbilityLibrary::getInstance()->makeAbility(world, abilityTypeId, 0);
    HexCity* city = world->getCityManager()->getCity(cityId);
    if (HexCityCrawler* crawler = city->getCityCrawler()) {
        crawlerSubscriptions.push_back(crawler->subscribeToCreatureList(
            creatureListId, [this](uint64_t creatureId, int32_t distance) { processCrawlerCreature(creatureId, distance); }));
    }
    tickSubscription =
        schedulePass(firstPassTick(PASS_PERIOD), [this](HexEvent* event) { processTickUpdateEvent(event); });
}

UseAbilityOnCreatures::~UseAbilityOnCreatures() {
    tickSubscription.reset();
    taskSubscriptions.clear();
    crawlerSubscriptions.clear();
}

void UseAbilityOnCreatures::processCrawlerCreature(uint64_t creatureId, int32_t distance) {
    if (targetedCreatures.contains(creatureId)) {
        return;
    }
    candidates.push(creatureId, distance);
}

void UseAbilityOnCreatures::processTickUpdateEvent(HexEvent* /*event*/) {
    createTasks();
    tickSubscription = schedulePass(TickHandler::getInstance()->getTick() + PASS_PERIOD,
                                    [this](HexEvent* event) { processTickUpdateEvent(event); });
}

void UseAbilityOnCreatures::createTasks() {
    if (!checkConditions()) {
        return;
    }
    while (!candidates.empty() && static_cast<int64_t>(targetedCreatures.size()) < maxTaskQueueSize) {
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
    const uint64_t taskId = world->getTaskManager()->addTask(std::make_unique<HexUseAbilityTypeOnCreatureTask>(
        taskClass, cityId, abilityTypeId, creatureId, world));
    cityTaskManager->addTask(taskId);
    subscribeToTask(taskId);
    targetedCreatures.insert(creatureId);
}

void UseAbilityOnCreatures::subscribeToTask(uint64_t taskId) { taskSubscriptions[taskId] = watchTaskEnd(taskId); }

void UseAbilityOnCreatures::validateFinishedTask(uint64_t taskId) {
    HexTask* task = world->getTaskManager()->getTask(taskId);
    if (task->getTaskType() == HexTask::USE_ABILITY_TYPE_ON_CREATURE) {
        targetedCreatures.erase(static_cast<HexUseAbilityTypeOnCreatureTask*>(task)->targetCreatureId);
    }
    taskSubscriptions.erase(taskId);
}
