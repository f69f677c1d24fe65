/*
 * Finds the top item in the column next to the targeted tile and moves it to the user. The check
 * and the execution each work out the column and search it afresh, with no result kept between
 * them. The check gives the reason for a refusal, while the execution quietly does nothing if the
 * face, the item or its movability no longer fits.
 */
#include "abilities/RopePullAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

namespace {

// Only the six side faces lead to a neighbouring column; the face comes from
// a request and may hold any number.
bool isSideFace(HexFace::Face face) { return face >= HexFace::FACE_0 && face <= HexFace::FACE_5; }

} // namespace

RopePullAbility::RopePullAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                 uint64_t iconId, uint64_t instanceId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId) {}

uint64_t RopePullAbility::findTopItemInColumn(const HexCoord2d& column) const {
    HexTerrain* terrain = getWorld()->getTerrain();
    // Walks down from the highest cell and stops at the first one with items. With items at
    // heights 2 and 5, the last item in the list at height 5 is returned. The column is not
    // checked against the grid here, so callers have to see to that.
    for (int z = HexTerrain::TERRAIN_HEIGHT - 1; z >= 0; --z) {
        const HexColumn::ItemList& items = terrain->getTile(HexCoord(column.q, column.r, z)).getItems();
        if (!items.empty()) {
            return items.back();
        }
    }
    return 0;
}

bool RopePullAbility::isItemMovable(const HexItem* item) {
    return item->getProperty(HexItem::SLOT_TYPE) != HexItem::UNMOVABLE;
}

HexAbility::ExecuteCheckResult RopePullAbility::can_execute_custom(uint64_t executorId, HexCoord targetPos,
                                                                   HexFace::Face face, uint64_t) {
    // The face is tested first because getAdjacentColumn is meant for side faces only; a face of 6
    // ends here.
    if (!isSideFace(face) || getWorld() == nullptr) {
        return INVALID_TARGET_TILE;
    }
    HexTerrain* terrain = getWorld()->getTerrain();
    const HexCoord2d column = HexFace::getAdjacentColumn(targetPos, face);
    if (!terrain->checkInBounds(column)) {
        return INVALID_TARGET_TILE;
    }
    const HexCreature* user = getWorld()->getCreature(executorId);
    // Reach is judged at the user's height, not the item's: for a user at height 4 and an item at
    // height 1, the cell tested is the one at height 4.
    if (!HexTerrainReachabilityCalculator::isPosReachableToCreature(
            user, HexCoord(column.q, column.r, user->getPos().z), terrain)) {
        return CANNOT_REACH;
    }
    const uint64_t top = findTopItemInColumn(column);
    if (top == 0) {
        return INVALID_TARGET;
    }
    // Only the top item counts. An unmovable one blocks the pull even when movable items lie
    // beneath it.
    return isItemMovable(getWorld()->getItem(top)) ? CAN_EXECUTE : CANNOT_MOVE_ITEM;
}

void RopePullAbility::execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t) {
    if (!isSideFace(face)) {
        return;
    }
    const uint64_t top = findTopItemInColumn(HexFace::getAdjacentColumn(targetPos, face));
    HexItem* item = getWorld()->getItem(top);
    // Testing top first keeps isItemMovable from being asked about item 0.
    if (top == 0 || !isItemMovable(item)) {
        return;
    }
    const HexCreature* user = getWorld()->getCreature(executorId);
    getWorld()->getItemMovementHandler()->moveItem(top, item->getProperty(HexItem::CURRENT_STACK_SIZE),
                                                   user->getPos(),
                                                   user->getProperty(HexCreature::ORIENTATION,
                                                                     HexCreature::EFFECTIVE_PROPERTIES));
}

void RopePullAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_GROUND;
    common.usableFromInventory = true;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<RopePullAbility>(library, common);
}
