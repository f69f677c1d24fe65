/*
 * Arms a creature so that its next matching attack also leaves damage over time on whatever it
 * hits. A use adds a status icon and opens three subscriptions; while armed, a stat override gives
 * the creature's attacks the projectile effect whenever its attack type fits. The first attack
 * start that carries this effect hands its track to the tracker and disarms the creature, and
 * damage on that track later starts the lasting effect. armedCreature is the state that ties these
 * steps together: 0 means unarmed, and the ability can be used again only then.
 */
#include "abilities/NextAttackDamageOverTimeAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <stdexcept>

// The two effect ids are drawn once and reused for each arming. They are separate because the icon
// lasts for the whole arming, while the override comes and goes with the attack type.
NextAttackDamageOverTimeAbility::NextAttackDamageOverTimeAbility(
    HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
    uint64_t statusIconId, const std::string& statusDescription, uint64_t instanceId,
    HexCombatHandler::AttackType attackType, uint64_t projectileEffect, uint64_t attackEffect,
    const DamageOverTimeProperties& damageOverTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), statusIconId(statusIconId),
      statusDescription(statusDescription), attackType(attackType), projectileEffect(projectileEffect),
      attackEffect(attackEffect), damageOverTime(damageOverTime),
      statusEffectId(HexIdMaker::getInstance()->getUniqueId()), overrideId(HexIdMaker::getInstance()->getUniqueId()) {}

// An ability destroyed while armed must take its icon, override and description back, since these
// live in the creature and the world and not in this object.
NextAttackDamageOverTimeAbility::~NextAttackDamageOverTimeAbility() { disarm(); }

HexAbility::ExecuteCheckResult NextAttackDamageOverTimeAbility::can_execute_custom(uint64_t, HexCoord,
                                                                                   HexFace::Face, uint64_t) {
    // One instance arms one creature at a time, because there is a single armedCreature and a
    // single pair of effect ids.
    return armedCreature != 0 ? ALREADY_ACTIVE : CAN_EXECUTE;
}

void NextAttackDamageOverTimeAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexCreature* executor = getWorld()->getCreature(executorId);
    if (executor == HexCreature::getInvalidCreature()) {
        // An item firing on its own has nobody to arm, and the shared
        // placeholder must never carry effects.
        return;
    }
    // Set before the subscriptions and the refresh below, which both read it.
    armedCreature = executorId;
    HexCreature::StatEffect status;
    status.type = HexCreature::STAT_ICON;
    status.property = HexCreature::VALID;
    status.value = 0;
    status.iconId = statusIconId;
    executor->addStatEffect(statusEffectId, status);
    if (HexStatusEffectDescriptionManager* descriptions = getWorld()->getStatusEffectDescriptionManager()) {
        descriptions->addDescription(statusEffectId, statusDescription);
    }
    // Both filters must match: this creature and its ATTACK_TYPE. The override changes
    // ATTACK_EFFECT_ID, so adding or removing it does not call this handler again.
    armingSubscriptions.push_back(
        EventHandler::getInstance()->getDoubleFilterHandler()->subscribe<uint64_t, HexCreature::Property>(
            HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, armedCreature,
            HexEvent::CREATURE_PROPERTY_TYPE, HexCreature::ATTACK_TYPE,
            [this](HexEvent* event) { processPropertyUpdateEvent(event); }, subscriptionLabel()));
    armingSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::CREATURE_ID, armedCreature,
        [this](HexEvent* event) { processAttackStartEvent(event); }, subscriptionLabel()));
    armingSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID, armedCreature,
        [this](HexEvent* event) { processCreatureRemovedEvent(event); }, subscriptionLabel()));
    // The subscription reports changes only. A creature that already has the right attack type
    // when armed would otherwise get no override until its type changed.
    refreshAttackEffectOverride();
}

void NextAttackDamageOverTimeAbility::refreshAttackEffectOverride() {
    HexCreature* creature = getWorld()->getCreature(armedCreature);
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    const bool matches = static_cast<uint32_t>(creature->getProperty(
                             HexCreature::ATTACK_TYPE, HexCreature::EFFECTIVE_PROPERTIES)) == attackType;
    // The creature's own effect list tells whether the override is there, so no flag has to be
    // kept in step. Of the four combinations only two need work: present without a match removes
    // it, and absent with a match adds it. Repeated calls therefore change nothing.
    const bool present = creature->getEffects().count(overrideId) != 0;
    if (present && !matches) {
        creature->removeStatEffect(overrideId);
    } else if (!present && matches) {
        // The combat handler puts the attacker's effective ATTACK_EFFECT_ID
        // into its own attacks, so they now show (and are known by) the projectile.
        HexCreature::StatEffect override;
        override.type = HexCreature::STAT_OVERRIDE;
        override.property = HexCreature::ATTACK_EFFECT_ID;
        // Stat values are 32-bit, so the projectile effect id has to fit into an int32_t.
        // processAttackStartEvent compares against the full id and would not recognise a shortened
        // one.
        override.value = static_cast<int32_t>(projectileEffect);
        creature->addStatEffect(overrideId, override);
    }
}

void NextAttackDamageOverTimeAbility::processPropertyUpdateEvent(HexEvent* event) {
    // Only a change of the effective set counts; the base set follows from it.
    if (event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE) == HexCreature::EFFECTIVE_PROPERTIES) {
        refreshAttackEffectOverride();
    }
}

void NextAttackDamageOverTimeAbility::processAttackStartEvent(HexEvent* event) {
    // The effect id is what marks an attack as the armed one. Attacks with another effect, and
    // later bounces with a count above 0, leave the creature armed.
    if (event->getValue<uint64_t>(HexEvent::EFFECT_ID) != projectileEffect ||
        event->getValue<int32_t>(HexEvent::ATTACK_BOUNCE_COUNT) != 0) {
        return;
    }
    const uint64_t trackId = event->getValue<uint64_t>(HexEvent::TRACK_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Copied because disarm zeroes armedCreature below, while the damage event arrives later and
    // still needs to know who attacked.
    const uint64_t sourceId = armedCreature;
    AbilityAttackTracker::Callbacks callbacks;
    callbacks.onDamage = [this, sourceId](HexEvent* damage) { processDamageEvent(damage, sourceId); };
    // The callback refers to this object and not to the arming, so the track is still followed
    // after disarm, and the ability may be armed again while the projectile is in flight.
    tracker.followTrack(trackId, std::move(callbacks), subscriptionLabel());
    tracker.endWhenRemoved(trackId, targetId, subscriptionLabel());
    // Disarming at the start of the attack, not at the hit, keeps one use to one attack: a second
    // shot fired before the first lands is an ordinary one.
    disarm();
}

void NextAttackDamageOverTimeAbility::processDamageEvent(HexEvent* event, uint64_t sourceId) {
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // The effect is shown before the manager is looked up, so it also appears where no damage over
    // time is run.
    triggerEffect(getWorld()->getCreature(targetId)->getPos(), targetId, attackEffect);
    const auto damage = static_cast<double>(event->getValue<int32_t>(HexEvent::DAMAGE_VALUE));
    HexDamageOverTimeManager* manager = getWorld()->getDamageOverTimeManager();
    if (manager == nullptr) {
        return; // only a server runs damage over time
    }
    const DamageOverTimeProperties& d = damageOverTime;
    // The damage of this hit is handed over as the base amount, together with the definition's
    // interval, duration and decay. The attacker is passed as the source even though it is no
    // longer armed.
    manager->applyEffect(targetId, sourceId, getDiceType(), damage, d.tickInterval, d.duration, d.decayType,
                         d.decayValue, d.statusIcon, d.statusDescription, d.type, d.causesBlood, d.effect);
}

void NextAttackDamageOverTimeAbility::disarm() {
    // This makes a second call harmless, for example when the destructor runs after the attack has
    // already disarmed the creature.
    if (armedCreature == 0) {
        return;
    }
    // The creature may be gone by now, in which case the shared placeholder comes back and must
    // not be touched. The description and the subscriptions are still cleaned up.
    if (HexCreature* creature = getWorld()->getCreatureThreadSafe(armedCreature);
        creature != HexCreature::getInvalidCreature()) {
        creature->removeStatEffect(statusEffectId);
        // Requested whether or not the override is present, since the attack type may not have
        // matched at this moment.
        creature->removeStatEffect(overrideId);
    }
    if (HexStatusEffectDescriptionManager* descriptions = getWorld()->getStatusEffectDescriptionManager()) {
        descriptions->removeDescription(statusEffectId);
    }
    armingSubscriptions.clear();
    // Cleared last, because the lookup above needs the id; from here on can_execute_custom allows
    // a new use.
    armedCreature = 0;
}

void NextAttackDamageOverTimeAbility::processCreatureRemovedEvent(HexEvent*) {
    // The creature leaves with its effects; only the ability's own record goes.
    if (HexStatusEffectDescriptionManager* descriptions = getWorld()->getStatusEffectDescriptionManager()) {
        descriptions->removeDescription(statusEffectId);
    }
    armingSubscriptions.clear();
    // Zeroing the id also turns a later disarm, such as the destructor's, into a no-op, so it does
    // not look for the removed creature.
    armedCreature = 0;
}

void NextAttackDamageOverTimeAbility::loadDefinition(HexAbilityLibrary& library,
                                                     const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    uint64_t statusIcon = 0;
    std::string statusDescription(DEFAULT_STATUS_DESCRIPTION);
    // This start value doubles as the mark for a missing entry and is tested after reading, as is
    // the 0 of projectileEffect. attackEffect may stay 0, because it is not tested.
    HexCombatHandler::AttackType attackType = HexCombatHandler::NO_ATTACK_TYPE;
    uint64_t projectileEffect = 0;
    uint64_t attackEffect = 0;
    DamageOverTimeProperties damageOverTime;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    handlers["STATUS_DESCRIPTION"] = [&statusDescription](const std::string& value) {
        statusDescription = HexFileLoader::trim(value);
    };
    HexAbilityLibrary::addAttackTypeHandler(handlers, attackType);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "ATTACK_EFFECT", attackEffect);
    damageOverTime.addHandlers(handlers);
    HexAbilityLibrary::readProperties(entries, handlers);

    // The attack type decides when the override applies, and the projectile effect is how the
    // armed attack is recognised, so neither can be left out. Throwing here comes before
    // registerFactory, so an incomplete definition registers no factory.
    if (attackType == HexCombatHandler::NO_ATTACK_TYPE) {
        throw std::runtime_error("NEXT_ATTACK_DAMAGE_OVER_TIME ability missing ATTACK_TYPE");
    }
    if (projectileEffect == 0) {
        throw std::runtime_error("NEXT_ATTACK_DAMAGE_OVER_TIME ability missing PROJECTILE_EFFECT");
    }
    // The factory copies all its values, because the locals end with this call. The effects are
    // already ids at this point, so unlike the MULTILEVEL factories it does not need the library.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<NextAttackDamageOverTimeAbility>(
            world, typeId, common.targetType, common.delayGroup, common.icon, statusIcon, statusDescription,
            instanceId, attackType, projectileEffect, attackEffect, damageOverTime);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
