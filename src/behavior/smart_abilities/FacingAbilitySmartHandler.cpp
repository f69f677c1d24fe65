/*
 * Requests a facing ability against the current target once icon, target, level and distance have
 * all passed; the first failure returns false.
 */
#include "behavior/smart_abilities/FacingAbilitySmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"

bool FacingAbilitySmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& /*context*/) {
    if (ability->getIconId() == 0) return false;
    const HexCreature* user = world->getCreature(creatureId);
    if (user->getTarget() == 0) return false;
    const HexCreature* target = world->getCreature(user->getTarget());
    // Validity is tested first, so the target's position is read only when it holds.
    if (!SmartAbilityHelpers::isValid(target) || target->getPos().z != user->getPos().z) return false;
    // A distance of 8 still passes; 9 is refused.
    if (user->getPos().getDistance2d(target->getPos()) > 8) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, HexCoord(0, 0, 0), target->getId());
}
