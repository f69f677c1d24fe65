/*
 * Heals the user by a dice roll added to one configurable property, then reports the roll and
 * shows it as text and as an effect. execute_custom does the work in one go with nothing
 * scheduled, and addHeal keeps the sum within range. loadDefinition reads the property, roll and
 * effects that the constructor stores.
 */
#include "abilities/HealAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"

#include <algorithm>
#include <limits>
#include <string>

HealAbility::HealAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                         uint64_t iconId, uint64_t instanceId, HexCreature::Property healedProperty,
                         uint64_t healRollId, uint64_t textEffectId, uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), healedProperty(healedProperty),
      healRollId(healRollId), textEffectId(textEffectId), effectId(effectId) {}

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped. For
// example, 2147483600 plus 100 gives 2147483647 instead of wrapping to a negative number.
int32_t HealAbility::addHeal(int32_t before, int32_t amount) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(before) + amount,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void HealAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexCreature* creature = getWorld()->getCreature(executorId);
    const int32_t before = creature->getProperty(healedProperty, HexCreature::EFFECTIVE_PROPERTIES);
    const int32_t amount = rollWithBonuses(executorId, healRollId);
    // Without a registered user (an item firing on its own) no one is healed;
    // the shared placeholder creature is never changed.
    if (creature != HexCreature::getInvalidCreature()) {
        // The clamp in addHeal guards the number range only; no maximum health is applied at this
        // point.
        creature->setProperty(healedProperty, addHeal(before, amount), HexCreature::EFFECTIVE_PROPERTIES);
    }
    reportDiceUse(executorId);
    // Shows the rolled amount, not the change in the property, so the two can differ when the sum
    // was clamped. This also runs without a registered user, at the placeholder's position.
    triggerTextEffect(creature->getPos(), executorId, textEffectId, std::to_string(amount));
    triggerEffect(creature->getPos(), executorId, effectId);
}

void HealAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    // Stays in force when the entries have no PROPERTY key.
    HexCreature::Property property = HexCreature::CURRENT_HEALTH;
    uint64_t healRollId = 0;
    uint64_t textEffectId = 0;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    library.addHealRollHandler(handlers, "HEAL_VALUE", healRollId);
    // Captures the local by reference, so the handlers must not be used after this method returns.
    handlers["PROPERTY"] = [&property](const std::string& text) {
        property = HexFileLoader::readCreatureProperty(text);
    };
    HexAbilityLibrary::addEffectHandler(handlers, "TEXT_EFFECT", textEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<HealAbility>(library, common, property, healRollId, textEffectId, effectId);
}
