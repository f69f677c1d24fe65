/*
 * Compares the fill ratio of whatever resource the ability heals with one half, and requests the
 * use on the user's own cell when it is lower.
 */
#include "behavior/smart_abilities/SelfHealSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HealAbility.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"

bool SelfHealSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                  const SmartAbilityContext&) {
    const auto* heal = dynamic_cast<const HealAbility*>(ability);
    if (heal == nullptr) return false;
    const HexCreature* user = world->getCreature(creatureId);
    const auto ratio = SmartAbilityHelpers::getTickingPropertyRatio(user, heal->getHealedProperty());
    // No ratio means no heal. 40 of 80 is exactly 0.5 and is refused, 39 of 80 passes.
    if (!ratio || *ratio >= 0.5) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, user->getPos(), 0);
}
