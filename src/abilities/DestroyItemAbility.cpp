/*
 * Erases an item that lies on the terrain near the user. can_execute_custom checks the item's
 * state and distance, and execute_custom does not repeat those checks, so it relies on a check
 * that has just passed.
 */
#include "abilities/DestroyItemAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"

#include <cstdlib>

DestroyItemAbility::DestroyItemAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                       DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId, int32_t range,
                                       uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), range(range), effectId(effectId) {}

// The item's state is tested before the distance, because its terrain position only counts while
// it lies on the terrain.
HexAbility::ExecuteCheckResult DestroyItemAbility::can_execute_custom(uint64_t executorId, HexCoord, HexFace::Face,
                                                                      uint64_t targetId) {
    if (getWorld() == nullptr) {
        return INVALID_TARGET;
    }
    const HexItem* item = getWorld()->getItem(targetId);
    // An erased item keeps its last recorded place; it is no target any more.
    if (item->getProperty(HexItem::VALID) != 1 || item->getLocationType() != HexItem::ON_TERRAIN) {
        return INVALID_TARGET;
    }
    const HexCoord userPos = getWorld()->getCreature(executorId)->getPos();
    const HexCoord itemPos = item->getPosTerrain();
    // Height adds to the flat distance: an item 1 cell away and 2 levels lower is at 1 + 2 = 3,
    // beyond a range of 2.
    if (userPos.getDistance2d(itemPos) + std::abs(userPos.z - itemPos.z) > range) {
        return CANNOT_REACH;
    }
    return CAN_EXECUTE;
}

void DestroyItemAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // The effect comes before the erasure because its place is read from the item.
    triggerEffect(getWorld()->getItem(targetId)->getPosTerrain(), executorId, effectId);
    getWorld()->getItemMovementHandler()->eraseItem(targetId);
}

void DestroyItemAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_ITEM;
    common.usableFromInventory = true;
    // Without a range in the definition this 1 stands, which reaches a neighbouring cell at the
    // same height or one level up or down on the user's own cell.
    int32_t range = 1;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<DestroyItemAbility>(library, common, range, effectId);
}
