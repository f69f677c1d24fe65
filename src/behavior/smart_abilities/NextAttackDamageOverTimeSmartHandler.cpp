/*
 * Decides in one pass of guards whether to arm the next attack: the ability must be of the
 * expected class, the user must have a target, and the attack types must match. The request then
 * goes through the shared check.
 */
#include "behavior/smart_abilities/NextAttackDamageOverTimeSmartHandler.h"

#include "HexWorld.h"
#include "abilities/NextAttackDamageOverTimeAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"

bool NextAttackDamageOverTimeSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                                  const SmartAbilityContext& /*context*/) {
    const auto* nextAttack = dynamic_cast<const NextAttackDamageOverTimeAbility*>(ability);
    if (nextAttack == nullptr) return false;
    const HexCreature* user = world->getCreature(creatureId);
    // Only that there is a target: whether it still lives is the attack's business.
    if (user->getTarget() == 0) return false;
    // The effective value counts, so a temporary change of attack type decides here too.
    if (user->getProperty(HexCreature::ATTACK_TYPE, HexCreature::EFFECTIVE_PROPERTIES) !=
        static_cast<int32_t>(nextAttack->getAttackType())) {
        return false;
    }
    return SmartAbilityHelpers::requestUse(creatureId, ability, user->getPos(), 0);
}
