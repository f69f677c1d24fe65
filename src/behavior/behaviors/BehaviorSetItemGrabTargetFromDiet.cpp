/*
 * Passes 0 as the fixed item list and overrides getItemListId, so the list id comes from the
 * creature's effective DIET at each call.
 */
#include "behavior/behaviors/BehaviorSetItemGrabTargetFromDiet.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"

BehaviorSetItemGrabTargetFromDiet::BehaviorSetItemGrabTargetFromDiet(HexWorld* world,
                                                                     unsigned long long targetNameId,
                                                                     int32_t detectionRadius)
    : BehaviorSetItemGrabTarget(world, 0, targetNameId, detectionRadius) {}

unsigned long long BehaviorSetItemGrabTargetFromDiet::getItemListId() const {
    // Going through uint32_t keeps a negative property from filling the upper 32 bits.
    return static_cast<unsigned long long>(static_cast<uint32_t>(
        world->getCreature(creature)->getProperty(HexCreature::DIET, HexCreature::EFFECTIVE_PROPERTIES)));
}
