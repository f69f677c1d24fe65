/*
 * Heals a targeted creature after a projectile's flight. execute_custom fixes the landing tick
 * from the positions at the use and subscribes applyHeal to it; applyHeal then looks the target up
 * again, rolls and raises the configured property. The one piece of state that changes between
 * uses is pendingLandings, which holds the subscription of the latest use and is emptied at the
 * start of the next.
 */
#include "abilities/TargetHealAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HealAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

TargetHealAbility::TargetHealAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                     uint64_t iconId, uint64_t instanceId, uint64_t healEffectId,
                                     uint64_t projectileEffectId, HexCreature::Property healedProperty,
                                     uint64_t healRollId, int32_t range, uint64_t textEffectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), healEffectId(healEffectId),
      projectileEffectId(projectileEffectId), healedProperty(healedProperty), healRollId(healRollId), range(range),
      textEffectId(textEffectId) {}

// Placed in the source file because pendingLandings owns EventSubscription objects, a type the
// header only declares.
TargetHealAbility::~TargetHealAbility() = default;

HexAbility::ExecuteCheckResult TargetHealAbility::can_execute_custom(uint64_t executorId, HexCoord, HexFace::Face,
                                                                     uint64_t targetId) {
    HexWorld* world = getWorld();
    // The range is tested at the use alone; a target that walks away during the flight is still
    // healed.
    if (HexCombatHandler::isAttackReachable(world, world->getCreature(executorId), world->getCreature(targetId),
                                            range, HexCombatHandler::RANGED_ATTACK_TYPE)) {
        return CAN_EXECUTE;
    }
    return CANNOT_REACH;
}

void TargetHealAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // Destroying the handle cancels a landing that is still due. A second use before the first has
    // landed therefore loses the first heal entirely, even when it was meant for another creature.
    pendingLandings.clear();
    const HexCoord from = getWorld()->getCreature(executorId)->getPos();
    const HexCoord to = getWorld()->getCreature(targetId)->getPos();
    const uint32_t now = TickHandler::getInstance()->getTick();
    // With a flight time of 12, a use at tick 1000 lands at tick 1012. The visual event gets the
    // same two ticks, so the picture and the heal end together.
    const uint32_t landing = now + static_cast<uint32_t>(getProjectileFlightTime(projectileEffectId, from, to));
    if (projectileEffectId != 0) {
        EventHandler::addEvent(HexEvent::makeVisualEffectProjectileEvent(from, to, now, landing, projectileEffectId));
    }
    // Captures ids and not pointers, since either creature may be gone by the landing tick. Even a
    // heal without a projectile takes this path instead of calling applyHeal directly.
    pendingLandings.push_back(EventHandler::subscribeToTickEvent(
        landing, [this, executorId, targetId](HexEvent*) { applyHeal(executorId, targetId); }, subscriptionLabel()));
}

// Leaves before any effect, roll or dice report if the target has died or vanished since the use.
void TargetHealAbility::applyHeal(uint64_t healerId, uint64_t targetId) {
    HexCreature* target = getWorld()->getCreature(targetId);
    if (target->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 0 ||
        target == HexCreature::getInvalidCreature()) {
        return;
    }
    triggerEffect(target->getPos(), targetId, healEffectId);
    // Rolled at the landing, so the healer's bonuses at that moment count and not those at the
    // use.
    const int32_t amount = rollWithBonuses(healerId, healRollId);
    const int32_t before = target->getProperty(healedProperty, HexCreature::EFFECTIVE_PROPERTIES);
    // Reads and writes the effective value of whichever property was configured, so the same code
    // can restore something other than health.
    target->setProperty(healedProperty, HealAbility::addHeal(before, amount), HexCreature::EFFECTIVE_PROPERTIES);
    reportDiceUse(healerId);
    // Shows the roll itself, not the difference between the old and new values of the property.
    triggerTextEffect(target->getPos(), targetId, textEffectId, std::to_string(amount));
}

void TargetHealAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    uint64_t healRollId = 0;
    HexCreature::Property property = HexCreature::CURRENT_HEALTH;
    int32_t range = 0;
    uint64_t effectId = 0;
    uint64_t projectileEffectId = 0;
    uint64_t textEffectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    library.addHealRollHandler(handlers, "HEAL_VALUE", healRollId);
    // Replaces the CURRENT_HEALTH default; without a PROPERTY entry that default stands.
    handlers["PROPERTY"] = [&property](const std::string& text) {
        property = HexFileLoader::readCreatureProperty(text);
    };
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "TEXT_EFFECT", textEffectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    // The order must match the constructor after instanceId: the landing effect comes first and
    // the text effect last, and both are plain ids that the compiler can't tell apart.
    registerKind<TargetHealAbility>(library, common, effectId, projectileEffectId, property, healRollId, range,
                                    textEffectId);
}
