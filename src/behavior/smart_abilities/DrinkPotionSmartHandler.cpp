/*
 * Requests a healing consumable at the user's own position when a resource it heals is running
 * low. tryUse narrows the ability to its potion type, and needsPotion stops at the first low
 * resource.
 */
#include "behavior/smart_abilities/DrinkPotionSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HealConsumableAbility.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"

namespace {
bool isLow(const HexCreature* creature, HexCreature::Property property) {
    // A property without a ratio counts as not low. The limit is exclusive: 0.39 is low, 0.4 is
    // not.
    const auto ratio = SmartAbilityHelpers::getTickingPropertyRatio(creature, property);
    return ratio && *ratio < 0.4;
}
} // namespace

bool DrinkPotionSmartHandler::needsPotion(const HexCreature* creature, const HealConsumableAbility* potion) {
    for (HexCreature::Property property : potion->getHealedProperties()) {
        if (isLow(creature, property)) return true;
    }
    return false;
}

bool DrinkPotionSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                     const SmartAbilityContext&) {
    // Gives null for any other kind of ability, which is then declined.
    const auto* potion = dynamic_cast<const HealConsumableAbility*>(ability);
    if (potion == nullptr) return false;
    const HexCreature* user = world->getCreature(creatureId);
    // The first low resource decides; a refused use does not try the next.
    if (!needsPotion(user, potion)) return false;
    return SmartAbilityHelpers::requestUse(creatureId, ability, user->getPos(), 0);
}
