/*
 * Turns down an ability with icon id 0, then hands the throw to the shared helper with a cell
 * filter that accepts every cell; the context is unused.
 */
#include "behavior/smart_abilities/ThrowRaiseSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"

bool ThrowRaiseSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability, const SmartAbilityContext& /*context*/) {
    if (ability->getIconId() == 0) return false;
    return SmartAbilityHelpers::throwNearTarget(world, creatureId, ability, 3, [](const HexCoord&) { return true; });
}
