/*
 * Drives a creature to use one ability on another creature, one look per updateState. The ability
 * id is looked up at construction and again at start, and the updates work with the stored id.
 * Each update checks the target, then the reach, then whether the ability can be used, and ends in
 * a walk, a failure or a use request. After the request the result is recorded and another update
 * is asked for, which reports it.
 */
#include "tasks/executors/UseAbilityTypeOnCreatureExecutor.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "tasks/task_types/HexUseAbilityTypeOnCreatureTask.h"

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

UseAbilityTypeOnCreatureExecutor::UseAbilityTypeOnCreatureExecutor(uint64_t taskId, uint64_t creatureId,
                                                                   uint64_t cityId, HexWorld* world,
                                                                   ResultCallback resultCallback)
    : OnLocationExecutor(taskId, creatureId, cityId, world, std::move(resultCallback)) {
    findTargetAbilityId();
}

void UseAbilityTypeOnCreatureExecutor::start() {
    // The ability may sit on a carried item, and what the creature carries can change between
    // construction and start, so the id is fetched afresh before the base class begins.
    findTargetAbilityId();
    OnLocationExecutor::start();
}

uint64_t UseAbilityTypeOnCreatureExecutor::findTargetAbilityId() {
    targetAbilityId = findTaskAbility<HexUseAbilityTypeOnCreatureTask>();
    return targetAbilityId;
}

void UseAbilityTypeOnCreatureExecutor::updateState() {
    const HexUseAbilityTypeOnCreatureTask* task = taskToWorkOn<HexUseAbilityTypeOnCreatureTask>();
    if (task == nullptr) return;
    const HexCreature* target = world->getCreature(task->targetCreatureId);
    if (target->getProperty(HexCreature::VALID, EFFECTIVE) == 0 ||
        target->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    HexAbility* ability = world->getAbility(targetAbilityId);
    // Read anew in each update, so the walk heads for where the target stands now, not where it
    // stood when the walk began.
    const HexCoord targetPos = target->getPos();
    if (ability->checkTargetConditions(creatureId, targetPos, HexFace::FACE_TOP, task->targetCreatureId) ==
        HexAbility::CANNOT_REACH) {
        walkTo(targetPos);
        return;
    }
    // Reach has to be settled before this test, because any answer other than CAN_EXECUTE fails
    // the task here and does not lead to a walk.
    if (ability->canExecute(creatureId, targetPos, HexFace::FACE_TOP, task->targetCreatureId) !=
        HexAbility::CAN_EXECUTE) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    useAbilityOnCreature(task->targetCreatureId);
    finish(TASK_COMPLETED);
    rerun();
}

void UseAbilityTypeOnCreatureExecutor::useAbilityOnCreature(uint64_t targetCreatureId) {
    const HexCoord targetPos = world->getCreature(targetCreatureId)->getPos();
    EventHandler::addEvent(HexEvent::makeAbilityUseRequestEvent(creatureId, targetAbilityId, targetPos,
                                                                HexFace::FACE_TOP, targetCreatureId));
}
