/*
 * Walks the nearby items once, keeping the closest one that passed both the validity test and the
 * use check, then posts a request for it.
 */
#include "behavior/smart_abilities/RaiseCreatureSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"

#include <cstdlib>

bool RaiseCreatureSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& context) {
    const HexCreature* user = world->getCreature(creatureId);
    if (user->getTarget() == 0) return false;
    const HexCoord own = user->getPos();
    const HexItem* best = nullptr;
    int32_t bestDistance = 0;
    for (uint64_t itemId : context.nearbyItemIds) {
        const HexItem* item = world->getItem(itemId);
        // Nearby ids may be stale, so validity is tested before the item is used further.
        if (item->getProperty(HexItem::VALID) != 1) continue;
        if (ability->canExecute(creatureId, own, HexFace::Face(6), itemId) != HexAbility::CAN_EXECUTE) continue;
        const HexCoord pos = item->getPosTerrain();
        // An item 3 columns away and 2 levels up counts as 5.
        const int32_t distance = own.getDistance2d(pos) + std::abs(own.z - pos.z);
        if (best == nullptr || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    // The winner already passed the use check in the loop, so it is posted without another.
    if (best == nullptr) return false;
    SmartAbilityHelpers::postUse(creatureId, ability, best->getPosTerrain(), best->getId());
    return true;
}
