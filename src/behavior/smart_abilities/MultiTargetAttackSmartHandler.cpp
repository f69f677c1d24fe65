/*
 * Requests a multi-target attack at the user's own position, with target id 0, when at least two
 * attackers are in reach.
 */
#include "behavior/smart_abilities/MultiTargetAttackSmartHandler.h"

#include "HexWorld.h"
#include "abilities/MultiTargetAttackAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"

bool MultiTargetAttackSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                           const SmartAbilityContext& /*context*/) {
    const auto* multiTarget = dynamic_cast<const MultiTargetAttackAbility*>(ability);
    // The null test comes first, so other ability types are declined before the count is asked
    // for; one reachable attacker is too few.
    if (multiTarget == nullptr || multiTarget->getReachableAttackerCount(creatureId) < 2) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, world->getCreature(creatureId)->getPos(), 0);
}
