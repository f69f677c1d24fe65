/*
 * Decides whether a creature uses a stat ability now: creature-aimed ones go to the attack
 * handler, self-aimed ones are classified by their effects and checked by wantsSelfBuff before the
 * use is requested at the creature's own position.
 */
#include "behavior/smart_abilities/TemporaryStatSmartHandler.h"

#include "HexWorld.h"
#include "abilities/TemporaryStatAbility.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"

bool TemporaryStatSmartHandler::wantsSelfBuff(HexWorld* world, uint64_t creatureId, StatEffectIntent::Intent intent) {
    const HexCreature* user = world->getCreature(creatureId);
    // Speed is judged before the target check below, so this branch returns on the closing-in test
    // alone.
    if (intent == StatEffectIntent::MOBILITY_INTENT) {
        return SmartAbilityHelpers::isClosingInOnTarget(world, user);
    }
    if (user->getTarget() == 0 || !SmartAbilityHelpers::isValid(world->getCreature(user->getTarget()))) {
        return false;
    }
    if (intent == StatEffectIntent::DEFENSIVE_INTENT) {
        const auto health = SmartAbilityHelpers::getTickingPropertyRatio(user, HexCreature::CURRENT_HEALTH);
        // With no health ratio there is no buff, and exactly half health is not yet low enough.
        return health && *health < 0.5;
    }
    return true;
}

bool TemporaryStatSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                       const SmartAbilityContext& context) {
    if (ability->getTargetType() == HexAbility::TARGET_CREATURE) {
        return attackTarget.tryUse(world, creatureId, ability, context);
    }
    const auto* stat = dynamic_cast<const TemporaryStatAbility*>(ability);
    // An ability of another class has no effects to classify and is not used.
    if (stat == nullptr) return false;
    const StatEffectIntent::Classification classification = StatEffectIntent::classify(stat->getEffects());
    if (!wantsSelfBuff(world, creatureId, classification.intent)) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, world->getCreature(creatureId)->getPos(), 0);
}
