/*
 * Keeps a kill task tied to its target by id, reading the position live and listening for the
 * target's removal, which leads to a delayed abort request.
 */
#include "tasks/task_types/HexKillCreaturesTask.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "tasks/task_types/HexTaskDescription.h"

HexKillCreaturesTask::HexKillCreaturesTask(uint64_t taskClass, uint64_t cityId, uint64_t targetCreatureId,
                                           HexWorld* world)
    : HexTask(KILL_CREATURES, taskClass, cityId, world), targetCreatureId(targetCreatureId) {
    // The watch is narrowed to events whose CREATURE_ID is the target's. The handler captures
    // this, so the subscription must not outlive the task.
    HexTaskTargetWatcher::watch(
        HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID, targetCreatureId,
        [this](HexEvent* event) { processTargetDestroyedEvent(event); }, subscriptions, subscriptionLabel());
}

HexKillCreaturesTask::~HexKillCreaturesTask() = default;

std::optional<HexCoord> HexKillCreaturesTask::getTaskPos() const {
    return world->getCreature(targetCreatureId)->getPos();
}

std::string HexKillCreaturesTask::getDescription() const {
    return "Kill " + HexTaskDescription::creatureName(world, targetCreatureId) + " at " +
           world->getCreature(targetCreatureId)->getPos().toStr();
}

// The event needs no reading, because the watch has already matched the creature. The pending
// abort request is kept in the same subscriptions as the watch.
void HexKillCreaturesTask::processTargetDestroyedEvent(HexEvent*) {
    HexTaskTargetWatcher::scheduleAbortRequest(id, subscriptions);
}
