/*
 * Ties an ability use to one creature. Construction subscribes to the creature's removal, and that
 * event schedules a delayed abort request. The task stores only the creature's id and asks the
 * world for the creature whenever a position or description is needed.
 */
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "tasks/task_types/HexTaskDescription.h"

HexUseAbilityTypeOnCreatureTask::HexUseAbilityTypeOnCreatureTask(uint64_t taskClass, uint64_t cityId,
                                                                 uint64_t abilityTypeId, uint64_t targetCreatureId,
                                                                 HexWorld* world)
    : HexTask(USE_ABILITY_TYPE_ON_CREATURE, taskClass, cityId, world), abilityTypeId(abilityTypeId),
      targetCreatureId(targetCreatureId) {
    // The handler captures this, so its handle is kept in a member list and goes away with the
    // task.
    HexTaskTargetWatcher::watch(
        HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID, targetCreatureId,
        [this](HexEvent* event) { processTargetRemovedEvent(event); }, subscriptions, subscriptionLabel());
}

HexUseAbilityTypeOnCreatureTask::~HexUseAbilityTypeOnCreatureTask() = default;

std::optional<HexCoord> HexUseAbilityTypeOnCreatureTask::getTaskPos() const {
    // The result is never empty: for a creature the world no longer holds, it is the position of
    // the world's shared invalid creature.
    return world->getCreature(targetCreatureId)->getPos();
}

std::string HexUseAbilityTypeOnCreatureTask::getDescription() const {
    return "Use ability " + HexTaskDescription::abilityName(abilityTypeId) + " on " +
           HexTaskDescription::creatureName(world, targetCreatureId) + " at " +
           world->getCreature(targetCreatureId)->getPos().toStr();
}

void HexUseAbilityTypeOnCreatureTask::processTargetRemovedEvent(HexEvent*) {
    HexTaskTargetWatcher::scheduleAbortRequest(id, subscriptions);
}
