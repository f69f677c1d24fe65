/*
 * Raises an eater's nutrition and sends the eaten item to its stomach. The check comes first and
 * refuses the meal when the stomach cannot take another item or when the eater's diet does not
 * list the food's type. The use then computes the new nutrition, writes it to the creature, posts
 * the request that moves the food, and plays the effect. The food is found through this ability's
 * own id, because the ability keeps no reference to the item carrying it.
 */
#include "abilities/NutritionConsumableAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemUseHandler.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

NutritionConsumableAbility::NutritionConsumableAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                       DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                       int32_t nutritionValue, uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), nutritionValue(nutritionValue),
      effectId(effectId) {}

int32_t NutritionConsumableAbility::nutritionAfterEating(int32_t current, int32_t max, int32_t value) {
    // Must come before the division: a max of 0 would give an infinity or NaN.
    if (max <= 0) {
        return current;
    }
    const double c = current;
    const double gained = (1.0 - c / max) * value + c;
    // Truncation toward zero; the lower bound only guards the conversion.
    const double bounded = std::clamp(gained, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(max));
    // The upper bound also matters for a creature already above its maximum: 120 of 100 with value
    // 30 gives 114, which is cut to 100.
    return static_cast<int32_t>(bounded);
}

HexAbility::ExecuteCheckResult NutritionConsumableAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                              HexFace::Face, uint64_t) {
    const HexCreature* eater = getWorld()->getCreature(executorId);
    // A stomach without room refuses the meal: eating would feed without
    // using the food up.
    const auto stomach = static_cast<uint64_t>(eater->getProperty(HexCreature::STOMACH_ID, EFFECTIVE));
    if (!HexItemUseHandler::canTakeConsumedItem(getWorld(), stomach)) {
        return CANNOT_CONSUME;
    }
    const int32_t diet = eater->getProperty(HexCreature::DIET, EFFECTIVE);
    // A diet of 0 means no restriction, so the food need not be looked up.
    if (diet == 0) {
        return CAN_EXECUTE;
    }
    const HexItem* food = getWorld()->getItem(getWorld()->getItemFromAbility(getId()));
    const auto foodType = static_cast<uint64_t>(food->getProperty(HexItem::TYPE));
    const auto& foods = HexItemListLibrary::getInstance()->getItemList(static_cast<uint64_t>(diet));
    // The list holds item types, so every item of a listed type is accepted, whichever instance it
    // is.
    return foods.count(foodType) != 0 ? CAN_EXECUTE : CANNOT_CONSUME;
}

void NutritionConsumableAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexCreature* creature = getWorld()->getCreature(executorId);
    const int32_t current = creature->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE);
    const int32_t max = creature->getProperty(HexCreature::MAX_NUTRITION, EFFECTIVE);
    // The shared placeholder of an unknown eater is never changed.
    if (creature != HexCreature::getInvalidCreature()) {
        creature->setProperty(HexCreature::CURRENT_NUTRITION, nutritionAfterEating(current, max, nutritionValue),
                              EFFECTIVE);
    }
    const auto stomach = static_cast<uint64_t>(creature->getProperty(HexCreature::STOMACH_ID, EFFECTIVE));
    // The item-use handler moves the food that carries this ability into the stomach.
    EventHandler::addEvent(HexEvent::makeConsumeItemFromAbilityRequestEvent(getId(), stomach));
    triggerEffect(creature->getPos(), executorId, effectId);
}

void NutritionConsumableAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.targetType = TARGET_SELF;
    common.usableFromInventory = true;
    int32_t nutritionValue = 0;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // Without this key the value stays 0, and eating adds nothing though the food is still used
    // up.
    handlers["NUTRITION_VALUE"] = [&nutritionValue](const std::string& text) { nutritionValue = std::stoi(text); };
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<NutritionConsumableAbility>(library, common, nutritionValue, effectId);
}
