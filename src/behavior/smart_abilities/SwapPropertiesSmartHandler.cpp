/*
 * Works out whether the swap should be on and requests a use only when that differs from its
 * present state. The wish comes from wantsActive, which weighs the intent of the effects against
 * target distance and health.
 */
#include "behavior/smart_abilities/SwapPropertiesSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "random/HexRandom.h"

bool SwapPropertiesSmartHandler::wantsActive(HexWorld* world, uint64_t creatureId, const HexAbility* ability,
                                             const StatEffectIntent::Classification& classification) {
    const HexCreature* user = world->getCreature(creatureId);
    // Without a target the wish is off, so tryUse switches an active swap off.
    if (user->getTarget() == 0) return false;
    const HexCreature* target = world->getCreature(user->getTarget());
    if (!SmartAbilityHelpers::isValid(target)) return false;
    const int32_t distance = user->getPos().getDistance2d(target->getPos());
    const auto health = SmartAbilityHelpers::getTickingPropertyRatio(user, HexCreature::CURRENT_HEALTH);
    const bool active = ability->isActive();
    switch (classification.intent) {
    case StatEffectIntent::ATTACK_TYPE_INTENT:
        // Wishing for the opposite of the present state makes tryUse see a difference, so about
        // one call in ten asks for a switch whatever the distance.
        if (HexRandom::getUniformDouble(0, 1) < 0.1) return !active;
        // A ranged type is wanted from 2 columns on, the others at 1 or less.
        if (classification.attackType == HexCombatHandler::RANGED_ATTACK_TYPE) return distance > 1;
        return distance <= 1;
    case StatEffectIntent::DEFENSIVE_INTENT:
        // Once on it stays on, so health hovering around one half does not toggle it.
        return active || (health && *health < 0.5);
    case StatEffectIntent::MOBILITY_INTENT:
        if (health && *health < 0.25) return true;
        // It goes on at 7 columns, and closing in to 6 does not switch it off.
        return active || distance > 6;
    default:
        return false;
    }
}

bool SwapPropertiesSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                        const SmartAbilityContext&) {
    const StatEffectIntent::Classification classification = StatEffectIntent::classify(
        HexAbilityLibrary::getInstance()->getAbilitySwapPropertyEffects(ability->getTypeId()));
    if (classification.intent == StatEffectIntent::NO_INTENT) return false;
    if (wantsActive(world, creatureId, ability, classification) == ability->isActive()) return false;
    // The use switches the swap.
    return SmartAbilityHelpers::requestUse(creatureId, ability, world->getCreature(creatureId)->getPos(), 0);
}
