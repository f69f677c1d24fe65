/*
 * Queues a use request for itemTarget in the creature's name; when itemTarget is 0 it queues
 * nothing.
 */
#include "behavior/behaviors/BehaviorUseItemTarget.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"

BehaviorUseItemTarget::BehaviorUseItemTarget(HexWorld* world, unsigned long long targetNameId)
    : BehaviorItemTargetAction(world, targetNameId) {}

void BehaviorUseItemTarget::useItem() {
    if (itemTarget != 0) {
        EventHandler::addEvent(HexEvent::makeItemUseRequestEvent(itemTarget, creature));
    }
}
