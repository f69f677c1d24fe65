/*
 * Requests the ability at the current target's position and id, after checking in turn that the
 * ability has an icon, a target is set and that target is valid. A failed check returns false
 * without a request.
 */
#include "behavior/smart_abilities/AttackTargetSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"

bool AttackTargetSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& /*context*/) {
    if (ability->getIconId() == 0) return false;
    const HexCreature* user = world->getCreature(creatureId);
    if (user->getTarget() == 0) return false;
    const HexCreature* target = world->getCreature(user->getTarget());
    // Must precede the request, which reads the target's position and id.
    if (!SmartAbilityHelpers::isValid(target)) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, target->getPos(), target->getId());
}
