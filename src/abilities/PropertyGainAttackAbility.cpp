/*
 * Launches an ability attack and turns the damage event of its hit into a gain for the attacker.
 * The amount is worked out once, when the damage is reported, and then either applied immediately
 * or held in a one-shot tick subscription until the return projectile lands. Creatures are carried
 * through these stages by id and looked up again at each one, since they may change or leave in
 * between. The map of pending gains owns the subscriptions, so an entry must stay in it for as
 * long as its gain is to arrive.
 */
#include "abilities/PropertyGainAttackAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/HexHealDistribution.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

PropertyGainAttackAbility::PropertyGainAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                                     DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                                     const AbilityCreatureAttack::Settings& attack, Gain gain,
                                                     uint64_t targetListId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attack(*this, attack),
      gain(std::move(gain)), targetListId(targetListId) {}

// The arrival callbacks hold this object, so their subscriptions are dropped before its members
// go. The body also has to stand here, where EventSubscription is a complete type: the header only
// declares it, and unique_ptr needs the full type to delete it.
PropertyGainAttackAbility::~PropertyGainAttackAbility() { pendingGains.clear(); }

HexAbility::ExecuteCheckResult PropertyGainAttackAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                             HexFace::Face, uint64_t targetId) {
    return attack.checkTarget(executorId, targetId, targetListId);
}

void PropertyGainAttackAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // The callback keeps the executor's id and not a pointer, as the hit can come well after the
    // launch.
    attack.launch(executorId, targetId, [this, executorId](HexEvent* event) { processDamageEvent(event, executorId); });
}

void PropertyGainAttackAbility::processDamageEvent(HexEvent* event, uint64_t executorId) {
    const uint64_t victimId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const int32_t dealt = event->getValue<int32_t>(HexEvent::DAMAGE_VALUE);
    const HexCreature* victim = getWorld()->getCreature(victimId);
    // Read when the event is handled, so the choice of percentage depends on the damage already
    // having been taken off the victim by then.
    const bool survived = victim->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 0;
    // With 15 dealt, a roll of 3 and 50 percent, the gain is 3 + 750 / 100 = 10. The 64-bit type
    // keeps a large hit times a large percentage from overflowing.
    const int64_t percent = survived ? gain.percent : gain.killPercent;
    // Integer division truncates toward zero, as the amount is meant to.
    const int64_t amount = rollWithBonuses(executorId, gain.rollId) + static_cast<int64_t>(dealt) * percent / 100;
    // The sum can exceed an int, so it is limited before the cast; a plain narrowing could turn a
    // huge gain into a negative one, which would then be dropped. The gain starts from the
    // victim's position at this moment.
    startGain(executorId, victim->getPos(), static_cast<int>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX)));
}

void PropertyGainAttackAbility::startGain(uint64_t attackerId, const HexCoord& origin, int amount) {
    // A roll and percentage that come to zero or less send no projectile and show no effect.
    if (amount < 1) {
        return;
    }
    if (gain.returnProjectileEffect == 0) {
        applyGain(attackerId, amount);
        return;
    }
    // Taken once, at launch: the projectile flies to where the attacker stands now. The gain
    // itself follows the id, so an attacker that walks on still receives it.
    const HexCoord attackerPos = getWorld()->getCreature(attackerId)->getPos();
    const uint32_t now = TickHandler::getInstance()->getTick();
    // A launch at tick 100 with a flight time of 12 arrives at tick 112; the same tick drives both
    // the visual projectile and the gain, which keeps them together.
    const auto arrival =
        static_cast<uint32_t>(now + getProjectileFlightTime(gain.returnProjectileEffect, origin, attackerPos));
    EventHandler::addEvent(
        HexEvent::makeVisualEffectProjectileEvent(origin, attackerPos, now, arrival, gain.returnProjectileEffect));
    if (arrival == now) {
        applyGain(attackerId, amount); // no way to go: a one-shot of now would run before it is kept
        return;
    }
    // Each flight gets its own id, so several gains for one attacker can be under way and each
    // removes only its own entry.
    const uint64_t gainId = HexIdMaker::getInstance()->getUniqueId();
    pendingGains[gainId] = EventHandler::subscribeToTickEvent(
        arrival, [this, gainId, attackerId, amount](HexEvent*) { finishGainProjectile(gainId, attackerId, amount); },
        subscriptionLabel());
}

void PropertyGainAttackAbility::finishGainProjectile(uint64_t gainId, uint64_t attackerId, int amount) {
    applyGain(attackerId, amount);
    // The running one-shot's handle; the bus removes it after this dispatch.
    pendingGains.erase(gainId);
}

void PropertyGainAttackAbility::applyGain(uint64_t attackerId, int amount) {
    HexCreature* attacker = getWorld()->getCreature(attackerId);
    // The placeholder of an attacker that left reads as dead and is never changed.
    if (attacker->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 0) {
        return;
    }
    // The effects go by what the distribution reports as given, not by the amount asked for: if 10
    // is offered and 4 is given, the text shows 4, and with 0 neither text nor effect appears.
    const int given = HexHealDistribution::distributeHeal(attacker, gain.properties, amount);
    if (given > 0) {
        triggerTextEffect(attacker->getPos(), attackerId, gain.textEffect, std::to_string(given));
        triggerEffect(attacker->getPos(), attackerId, gain.gainEffect);
    }
}

void PropertyGainAttackAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    AbilityCreatureAttack::Settings attack;
    Gain gain;
    gain.killPercent = -1; // not given: the same as the gain percent
    std::string targetList;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    AbilityCreatureAttack::addSettingHandlers(library, handlers, attack);
    AbilityCreatureAttack::addTargetListHandler(handlers, targetList);
    HexAbilityLibrary::addEffectHandler(handlers, "RETURN_PROJECTILE_EFFECT", gain.returnProjectileEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "GAIN_EFFECT", gain.gainEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "TEXT_EFFECT", gain.textEffect);
    library.addHealRollHandler(handlers, "GAIN_VALUE", gain.rollId);
    handlers["PROPERTY"] = [&gain](const std::string& value) {
        gain.properties.push_back(HexFileLoader::readCreatureProperty(value));
    };
    handlers["GAIN_PERCENT"] = [&gain](const std::string& value) { gain.percent = std::stoi(value); };
    handlers["KILL_GAIN_PERCENT"] = [&gain](const std::string& value) { gain.killPercent = std::stoi(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    // Refused at load, because a gain without a property would have nowhere to go.
    if (gain.properties.empty()) {
        throw std::runtime_error("PROPERTY_GAIN_ATTACK ability needs at least one PROPERTY");
    }
    // Done after all entries are read, so the order of the two percent lines does not matter. An
    // explicit 0 is kept and leaves a kill with the rolled part only; any negative value counts as
    // not given.
    if (gain.killPercent < 0) {
        gain.killPercent = gain.percent;
    }
    // Captures by copy, as the factory is called after these locals are gone.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Creature lists load after the abilities: the name is looked up per instance.
        const uint64_t listId = HexCreatureListLibrary::getInstance()->getCreatureListId(targetList);
        return makeKind<PropertyGainAttackAbility>(common, world, typeId, instanceId, attack, gain, listId);
    });
}
