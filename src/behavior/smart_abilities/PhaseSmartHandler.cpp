/*
 * Uses the ability on the user's own cell, with no target id, when the shared distance test and
 * the use check both pass.
 */
#include "behavior/smart_abilities/PhaseSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"

bool PhaseSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& /*context*/) {
    const HexCreature* user = world->getCreature(creatureId);
    // A user 1 column from its target is refused, one 2 columns away passes.
    if (!SmartAbilityHelpers::isClosingInOnTarget(world, user)) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, user->getPos(), 0);
}
