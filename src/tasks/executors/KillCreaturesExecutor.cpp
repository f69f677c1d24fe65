/*
 * Drives a fight as a loop of small steps: each update gives up, walks nearer or asks again for
 * the target. Fitness is judged before distance, so a weakened creature does not keep approaching.
 */
#include "tasks/executors/KillCreaturesExecutor.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "tasks/task_types/HexKillCreaturesTask.h"

#include <cstdlib>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

// The half is an integer division: with a maximum of 25 the limit is 12, so a creature at exactly
// 12 still fights.
bool KillCreaturesExecutor::isFitToFight(const HexCreature* creature) {
    return creature->getTickingProperty(HexCreature::CURRENT_HEALTH, EFFECTIVE) >=
           creature->getProperty(HexCreature::MAX_HEALTH, EFFECTIVE) / 2;
}

void KillCreaturesExecutor::updateState() {
    const HexKillCreaturesTask* task = getTaskAs<HexKillCreaturesTask>();
    if (task == nullptr) {
        resultCallback(taskId, TASK_FAILED);
        return;
    }
    const HexCreature* target = world->getCreature(task->targetCreatureId);
    const HexCreature* creature = getCreature();
    const HexCoord targetPos = target->getPos();
    const HexCoord pos = creature->getPos();
    if (!isFitToFight(creature)) {
        // Four columns and two levels make 6, which is close enough to fight; one more level makes
        // it walk.
        abortTask();
    } else if (pos.getDistance2d(targetPos) + std::abs(pos.z - targetPos.z) > FIGHT_DISTANCE) {
        walkTo(targetPos);
    } else {
        EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creatureId, task->targetCreatureId));
        rerun();
    }
    if (target->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0) {
        resultCallback(taskId, TASK_COMPLETED);
    }
}
