/*
 * Carries out the shared part of an ability's use and gives the kinds helpers for dice, effect
 * timing and events. canExecute weighs the current tick and the user's effective properties
 * against the cooldown and costs, then asks the kind's can_execute_custom. execute runs that check
 * itself, takes the costs, calls execute_custom and stamps lastUseTick, which the next cooldown
 * check reads. Results reach the rest of the program as events handed to EventHandler.
 */
#include "abilities/HexAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "combat/DiceRollContext.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexProjectileTravel.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "random/HexDiceRollManager.h"

#include <array>

namespace {

// Costs are checked and paid against this same property set; reading one set and writing another
// would make the subtraction wrong.
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Indexed by the numeric value of ExecuteCheckResult, so the order must follow the enum:
// ON_COOLDOWN is 2 and picks the third text. A new result needs its text at the matching place and
// a larger array size.
constexpr std::array<std::string_view, 17> CHECK_MESSAGES = {
    "Executing",
    "This ability is passive",
    "Ability is on cooldown",
    "Not enough stamina",
    "Not enough mana",
    "Not enough nutrition",
    "You can't use this on targeted creature",
    "You can't use this on targeted tile",
    "Invalid target",
    "You don't know how to use this",
    "You can't craft from inventory",
    "You can't dig there",
    "You can't reach there",
    "Ability is already active",
    "You can't consume this",
    "You can't plant here",
    "You can't move this item",
};

// The order in which colours are checked and paid; for a cost in several colours the mana events
// go out blue first and black last.
constexpr std::array<ManaColor, MANA_COLOR_COUNT> MANA_ORDER = {BLUE, RED, BROWN, WHITE, BLACK};

uint32_t now() { return TickHandler::getInstance()->getTick(); }

// A null world gives the same placeholder as an unknown creature, so callers can read properties
// without testing for null.
HexCreature* lookUpCreature(HexWorld* world, uint64_t creatureId) {
    return world != nullptr ? world->getCreature(creatureId) : HexCreature::getInvalidCreature();
}

} // namespace

HexAbility::HexAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                       uint64_t iconId, uint64_t instanceId)
    : world(world), typeId(typeId), id(instanceId != 0 ? instanceId : HexIdMaker::getInstance()->getUniqueId()),
      iconId(iconId), targetType(targetType), delayGroup(delayGroup) {}

HexAbility::~HexAbility() = default;

bool HexAbility::canTargetCreature(uint64_t) { return true; }

bool HexAbility::isActive() const { return false; }

// canExecute calls this last, after cooldown and costs have passed, but checkTargetConditions
// calls it alone. An override therefore can't assume that the user is able to pay.
HexAbility::ExecuteCheckResult HexAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return CAN_EXECUTE;
}

void HexAbility::execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {}

// ---------------------------------------------------------------- use

HexAbility::ExecuteCheckResult HexAbility::canExecute(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                                      uint64_t targetId) {
    // A fresh ability (last use 0) waits out one cooldown from tick 0 too.
    if (lastUseTick + cooldown >= now()) {
        // The bound is inclusive: with last use 100 and cooldown 20, tick 120 is still refused and
        // 121 is accepted. Even a cooldown of 0 refuses a second use within the same tick.
        return ON_COOLDOWN;
    }
    // Executor 0 has no creature to pay, so the cost checks are skipped and the kind's check
    // decides.
    if (executorId != 0) {
        const HexCreature* creature = lookUpCreature(world, executorId);
        const int32_t stamina = creature->getProperty(HexCreature::CURRENT_STAMINA, EFFECTIVE);
        const int32_t nutrition = creature->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE);
        // Remembered instead of returned at once, because the answer still depends on the stamina
        // test below.
        bool manaShort = false;
        for (ManaColor color : MANA_ORDER) {
            const int32_t cost = getManaCost(color);
            // Having exactly the cost is enough: a cost of 10 passes with 10 mana and fails with
            // 9. Costs of zero or less are never short.
            if (cost > 0 &&
                creature->getProperty(HexCreature::getManaTickingProperties(color).current, EFFECTIVE) < cost) {
                manaShort = true;
                break;
            }
        }
        // Stamina is named first when both stamina and mana are short.
        if (manaShort) {
            return staminaCost > stamina ? NOT_ENOUGH_STAMINA : NOT_ENOUGH_MANA;
        }
        if (staminaCost > stamina) {
            return NOT_ENOUGH_STAMINA;
        }
        if (nutritionCost > nutrition) {
            return NOT_ENOUGH_NUTRITION;
        }
    }
    return can_execute_custom(executorId, targetPos, face, targetId);
}

HexAbility::ExecuteCheckResult HexAbility::checkTargetConditions(uint64_t executorId, HexCoord targetPos,
                                                                 HexFace::Face face, uint64_t targetId) {
    return can_execute_custom(executorId, targetPos, face, targetId);
}

void HexAbility::execute(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) {
    const ExecuteCheckResult result = canExecute(executorId, targetPos, face, targetId);
    // A refusal leaves before payment, stamp and use event, so a failed try does not restart the
    // cooldown.
    if (result != CAN_EXECUTE) {
        sendExecuteInfoMessage(executorId, result);
        return;
    }
    HexCreature* creature = executorId != 0 ? lookUpCreature(world, executorId) : nullptr;
    // An executor the world does not know answers as the shared placeholder,
    // which every creature look-up shares: it never pays.
    if (creature != nullptr && creature != HexCreature::getInvalidCreature()) {
        const int32_t stamina = creature->getProperty(HexCreature::CURRENT_STAMINA, EFFECTIVE);
        const int32_t nutrition = creature->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE);
        if (staminaCost > 0) {
            creature->setProperty(HexCreature::CURRENT_STAMINA, stamina - staminaCost, EFFECTIVE);
            EventHandler::addEvent(HexEvent::makeStaminaUseEvent(executorId, staminaCost));
        }
        for (ManaColor color : MANA_ORDER) {
            const int32_t cost = getManaCost(color);
            if (cost <= 0) continue;
            const HexCreature::Property current = HexCreature::getManaTickingProperties(color).current;
            creature->setProperty(current, creature->getProperty(current, EFFECTIVE) - cost, EFFECTIVE);
            EventHandler::addEvent(HexEvent::makeManaUseEvent(executorId, color, cost));
        }
        // Nutrition is paid without an event of its own, unlike stamina and mana.
        if (nutritionCost > 0) {
            creature->setProperty(HexCreature::CURRENT_NUTRITION, nutrition - nutritionCost, EFFECTIVE);
        }
    }
    // Once the check has passed the use counts, whatever the kind then does.
    execute_custom(executorId, targetPos, face, targetId);
    // Stamped after the kind's effect, and the event below carries the same tick.
    lastUseTick = now();
    EventHandler::addEvent(HexEvent::makeAbilityUseEvent(executorId, id, lastUseTick));
}

std::string_view HexAbility::getExecuteCheckMessage(ExecuteCheckResult result) {
    // The enum is unsigned, so this one comparison keeps every value outside the table from being
    // used as an index.
    return result < CHECK_MESSAGES.size() ? CHECK_MESSAGES[result] : std::string_view();
}

void HexAbility::sendExecuteInfoMessage(uint64_t creatureId, ExecuteCheckResult result) const {
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(creatureId, getExecuteCheckMessage(result), MESSAGE_RED,
                                                          MESSAGE_GREEN, MESSAGE_BLUE));
}

// ---------------------------------------------------------------- costs and cooldown

int32_t HexAbility::getManaCost(ManaColor color) const {
    const auto index = static_cast<std::size_t>(color);
    return index < manaCosts.size() ? manaCosts[index] : 0;
}

void HexAbility::setManaCost(ManaColor color, int32_t cost) {
    const auto index = static_cast<std::size_t>(color);
    if (index < manaCosts.size()) {
        manaCosts[index] = cost;
    }
}

// With last use 100 and cooldown 20, tick 110 gives 10. Comparing before subtracting keeps the
// unsigned difference from wrapping once the ready tick has passed.
uint32_t HexAbility::getRemainingCooldown() const {
    const uint32_t ready = lastUseTick + cooldown;
    const uint32_t tick = now();
    return tick < ready ? ready - tick : 0;
}

// ---------------------------------------------------------------- services

int32_t HexAbility::rollWithBonuses(uint64_t creatureId, uint64_t rollId) const {
    const HexDiceRollManager* rolls = world ? world->getDiceRollManager() : nullptr;
    if (rolls == nullptr) {
        return 0;
    }
    const HexCreature* creature = lookUpCreature(world, creatureId);
    // The context carries this ability, so its dice type and multiplier can be taken into account
    // when bonuses are added.
    return rolls->getRollWithBonuses(creature, rollId, DiceRollContext::abilityRoll(this)).roll();
}

// rollWithBonuses does not send this event, so a kind that wants dice use reported must call this
// itself.
void HexAbility::reportDiceUse(uint64_t creatureId) const {
    if (diceType != HexCombatHandler::NO_DICE) {
        EventHandler::addEvent(HexEvent::makeDiceUseEvent(creatureId, diceType));
    }
}

int HexAbility::getEffectDuration(uint64_t effectId) const {
    return effectId == 0 ? 0 : HexVisualEffectLibrary::getInstance()->getVisualEffectProperties(effectId).duration;
}

int HexAbility::getProjectileDuration(uint64_t effectId) const {
    return effectId == 0
               ? 0
               : HexVisualEffectLibrary::getInstance()->getVisualEffectProperties(effectId).projectileDuration;
}

int HexAbility::getProjectileFlightTime(uint64_t effectId, const HexCoord& from, const HexCoord& to) const {
    // A travel distance of 6 tiles at 50 per tile gives 300.
    return effectId == 0 ? 0 : HexProjectileTravel::getTravelDistance(from, to) * getProjectileDuration(effectId);
}

void HexAbility::triggerEffect(const HexCoord& pos, uint64_t creatureId, uint64_t effectId) const {
    if (effectId != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(pos, creatureId, effectId));
    }
}

void HexAbility::triggerTextEffect(const HexCoord& pos, uint64_t creatureId, uint64_t effectId,
                                   std::string_view text) const {
    if (effectId != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(pos, creatureId, effectId, text));
    }
}
