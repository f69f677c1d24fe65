/*
 * Finds the neediest creature by running one comparison over the user and then each nearby
 * creature. The running best starts empty with the ratio limit, and a candidate replaces it only
 * after passing every test. What remains at the end can therefore be requested without a second
 * check.
 */
#include "behavior/smart_abilities/TargetHealSmartHandler.h"

#include "HexWorld.h"
#include "abilities/TargetHealAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreatureAllegiance.h"

void TargetHealSmartHandler::pickBetterTarget(HexWorld* world, uint64_t creatureId, TargetHealAbility* ability,
                                              HexCreature* candidate, HealTarget& best) {
    if (!SmartAbilityHelpers::isValid(candidate)) return;
    // The user skips the friend test and is a candidate in its own right.
    if (candidate->getId() != creatureId &&
        !HexCreatureAllegiance::isFriend(world, world->getCreature(creatureId), candidate)) {
        return;
    }
    const auto ratio = SmartAbilityHelpers::getTickingPropertyRatio(candidate, ability->getHealedProperty());
    // Being needier is tested before the use check, so the check runs only for candidates that
    // could win. After a 0.5, another 0.5 is dropped and 0.4 goes on.
    if (!ratio || *ratio >= best.ratio) return;
    if (ability->canExecute(creatureId, candidate->getPos(), HexFace::Face(6), candidate->getId()) !=
        HexAbility::CAN_EXECUTE) {
        return;
    }
    best.creature = candidate;
    best.ratio = *ratio;
}

bool TargetHealSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                    const SmartAbilityContext& context) {
    auto* heal = dynamic_cast<TargetHealAbility*>(ability);
    if (heal == nullptr) return false;
    HealTarget best;
    // The user goes first, so a friend must be strictly needier to displace it.
    pickBetterTarget(world, creatureId, heal, world->getCreature(creatureId), best);
    for (uint64_t id : context.nearbyCreatureIds) {
        pickBetterTarget(world, creatureId, heal, world->getCreature(id), best);
    }
    if (best.creature == nullptr) return false;
    SmartAbilityHelpers::postUse(creatureId, ability, best.creature->getPos(), best.creature->getId());
    return true;
}
