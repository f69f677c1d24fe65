/*
 * Heals the user over a list of properties with one dice roll and asks for the carrying item to be
 * used up. loadDefinition fills local variables through key handlers and passes them to
 * registerKind, whose instances later run execute_custom. That method rolls, shares the amount
 * out, requests the removal and shows the effects.
 */
#include "abilities/HealConsumableAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/HexHealDistribution.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <string>
#include <utility>

HealConsumableAbility::HealConsumableAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                             DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                             std::vector<HexCreature::Property> healedProperties,
                                             uint64_t healRollId, uint64_t textEffectId, uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId),
      healedProperties(std::move(healedProperties)), healRollId(healRollId), textEffectId(textEffectId),
      effectId(effectId) {}

void HealConsumableAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    // An unknown id gives the shared placeholder creature, so the position can still be read below
    // without a null test.
    HexCreature* creature = getWorld()->getCreature(executorId);
    const int32_t amount = rollWithBonuses(executorId, healRollId);
    // Without a registered user (an item firing on its own) no one is healed,
    // but the potion is spent all the same.
    if (creature != HexCreature::getInvalidCreature()) {
        HexHealDistribution::distributeHeal(creature, healedProperties, amount);
    }
    // The item-use handler removes the potion that carries this ability.
    EventHandler::addEvent(HexEvent::makeConsumeItemFromAbilityRequestEvent(getId(), 0));
    // The text shows the roll, not what was actually given.
    triggerTextEffect(creature->getPos(), executorId, textEffectId, std::to_string(amount));
    triggerEffect(creature->getPos(), executorId, effectId);
}

void HealConsumableAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    // Set before the handlers run, so a USABLE_FROM_INVENTORY entry in the definition still
    // overrides it.
    common.usableFromInventory = true;
    std::vector<HexCreature::Property> properties;
    uint64_t healRollId = 0;
    uint64_t textEffectId = 0;
    uint64_t effectId = 0;

    // The handlers keep references to the locals above, so readProperties has to run inside this
    // function.
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    library.addHealRollHandler(handlers, "HEAL_VALUE", healRollId);
    // Appends instead of overwriting, so repeated lines build the list in definition order and a
    // property named twice is kept twice.
    handlers["PROPERTY"] = [&properties](const std::string& text) {
        properties.push_back(HexFileLoader::readCreatureProperty(text));
    };
    HexAbilityLibrary::addEffectHandler(handlers, "TEXT_EFFECT", textEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);
    if (properties.empty()) {
        properties.push_back(HexCreature::CURRENT_HEALTH);
    }

    registerKind<HealConsumableAbility>(library, common, properties, healRollId, textEffectId, effectId);
}
