/*
 * Uses an ability on a terrain tile once the creature is within reach and the ability has cooled
 * down. The ability id comes from the lookup at construction and at start. Until both conditions
 * hold, each update asks for a walk to the tile; after that it sends a turn and a use request,
 * records completion and asks for the update that reports it.
 */
#include "tasks/executors/UseAbilityTypeOnTerrainExecutor.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "tasks/task_types/HexUseAbilityTypeOnTerrainTask.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

UseAbilityTypeOnTerrainExecutor::UseAbilityTypeOnTerrainExecutor(uint64_t taskId, uint64_t creatureId,
                                                                 uint64_t cityId, HexWorld* world,
                                                                 ResultCallback resultCallback)
    : OnLocationExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    findTargetAbilityId();
}

void UseAbilityTypeOnTerrainExecutor::start() {
    findTargetAbilityId();
    OnLocationExecutor::start();
}

uint64_t UseAbilityTypeOnTerrainExecutor::findTargetAbilityId() {
    targetAbilityId = findTaskAbility<HexUseAbilityTypeOnTerrainTask>();
    return targetAbilityId;
}

void UseAbilityTypeOnTerrainExecutor::updateState() {
    const HexUseAbilityTypeOnTerrainTask* task = taskToWorkOn<HexUseAbilityTypeOnTerrainTask>();
    if (task == nullptr) return;
    const HexCreature* creature = getCreature();
    const HexCoord target = task->targetPos;
    // While the ability cools down the walk to the tile ends at once and the
    // walk's end brings the next look.
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(creature, target, world->getTerrain()) ||
        world->getAbility(targetAbilityId)->getRemainingCooldown() != 0) {
        walkTo(target);
        return;
    }
    // Only q and r count for the direction, so a difference in height is dropped. With the
    // creature at q 3, r 5 and the target at q 4, r 5 the offset is 1, 0.
    const HexCoord offset = target - creature->getPos();
    EventHandler::addEvent(HexEvent::makeCreatureRotateRequestEvent(
        creatureId, HexCoord2d::directionFromHexCoord2d(HexCoord2d(offset.q, offset.r))));
    // Sent after the turn request, so that the creature is asked to face the tile first. The
    // closing 0 means no item or creature is targeted.
    EventHandler::addEvent(
        HexEvent::makeAbilityUseRequestEvent(creatureId, targetAbilityId, target, HexFace::FACE_TOP, 0));
    finish(TASK_COMPLETED);
    rerun();
}
