/*
 * Sends an attack on one creature to the combat handler and plays effects as the answers come
 * back. execute_custom first opens a track, then rolls the damage and posts a request carrying the
 * track id. The start event schedules the pre-attack effect, a defence or damage event plays the
 * attack effect, and an unreachable event plays nothing. Both kinds of ending drop the entry in
 * preEffects, which is keyed by track id so that overlapping attacks stay apart.
 */
#include "abilities/TargetAttackAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <string>

TargetAttackAbility::TargetAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                         uint64_t attackEffectId, uint64_t preAttackEffectId,
                                         uint64_t projectileEffectId, HexCombatHandler::AttackType attackType,
                                         uint64_t damageRollId, int32_t range)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), attackEffectId(attackEffectId),
      preAttackEffectId(preAttackEffectId), projectileEffectId(projectileEffectId), attackType(attackType),
      damageRollId(damageRollId), range(range) {}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptr values in the map needs the complete type.
TargetAttackAbility::~TargetAttackAbility() = default;

// Uses the defined attack type as well as the range, so the same distance can pass for one type
// and fail for another. The request repeats both values for the combat handler.
HexAbility::ExecuteCheckResult TargetAttackAbility::can_execute_custom(uint64_t executorId, HexCoord, HexFace::Face,
                                                                       uint64_t targetId) {
    HexWorld* world = getWorld();
    if (HexCombatHandler::isAttackReachable(world, world->getCreature(executorId), world->getCreature(targetId),
                                            range, attackType)) {
        return CAN_EXECUTE;
    }
    return CANNOT_REACH;
}

void TargetAttackAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // Followed before the request goes out, so no answer can be missed.
    AbilityAttackTracker::Callbacks callbacks;
    // The target id is captured here because the pre-attack effect needs it later; processHitEvent
    // reads it from its event instead.
    callbacks.onStart = [this, targetId](HexEvent* event) { processAttackStartEvent(event, targetId); };
    // Defence and damage share one handler, so the attack effect is shown for either outcome.
    callbacks.onDefense = [this](HexEvent* event) { processHitEvent(event); };
    callbacks.onDamage = [this](HexEvent* event) { processHitEvent(event); };
    callbacks.onUnreachable = [this](HexEvent* event) { processAttackUnreachableEvent(event); };
    const uint64_t trackId = tracker.follow(std::move(callbacks), subscriptionLabel());

    // Rolled at the use, not at the hit, so bonuses the executor gains or loses during the flight
    // don't change it. Penalties can't push it below zero: a total of -3 is sent as 0, and the
    // attack still goes out.
    const int32_t damage = std::max(0, rollWithBonuses(executorId, damageRollId));
    // The track id links the later events to the callbacks above. The length of the pre-attack
    // effect travels along so that the hit can wait for it.
    EventHandler::addEvent(HexEvent::makeCustomAttackRequestEvent(
        executorId, targetId, executorId, damage, range, getProjectileDuration(projectileEffectId), attackType,
        getDiceType(), HexCombatHandler::ABILITY_ATTACK_SOURCE, 0, projectileEffectId, trackId,
        static_cast<uint32_t>(getEffectDuration(preAttackEffectId))));
}

void TargetAttackAbility::processAttackStartEvent(HexEvent* event, uint64_t targetId) {
    // Without a pre-attack effect nothing is stored, and the later erase by track id simply finds
    // no entry.
    if (preAttackEffectId == 0) {
        return;
    }
    const uint64_t trackId = event->getValue<uint64_t>(HexEvent::TRACK_ID);
    const uint32_t endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    // Keyed by track and not by target: two attacks in flight at the same creature, say tracks 7
    // and 8, each keep their own pending effect. The handle must be stored, as the subscription
    // lasts only as long as it does.
    preEffects[trackId] = EventHandler::subscribeToTickEvent(
        endTick, [this, targetId](HexEvent*) { startPreEffect(targetId); }, subscriptionLabel());
}

void TargetAttackAbility::startPreEffect(uint64_t targetId) {
    // Where the target stands now, not where it stood at the use.
    triggerEffect(getWorld()->getCreature(targetId)->getPos(), targetId, preAttackEffectId);
}

// Looks up the target's position when the outcome arrives, so the effect appears where the
// creature stands by then.
void TargetAttackAbility::processHitEvent(HexEvent* event) {
    const uint64_t trackId = event->getValue<uint64_t>(HexEvent::TRACK_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    triggerEffect(getWorld()->getCreature(targetId)->getPos(), targetId, attackEffectId);
    preEffects.erase(trackId);
}

// Dropping the handle also cancels a pre-attack effect that hasn't been shown yet, so an attack
// that fails to reach leaves none behind.
void TargetAttackAbility::processAttackUnreachableEvent(HexEvent* event) {
    preEffects.erase(event->getValue<uint64_t>(HexEvent::TRACK_ID));
}

// Values without an entry keep the defaults set here, so a definition that omits MAX_RANGE gets a
// range of 0.
void TargetAttackAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_CREATURE);
    uint64_t damageRollId = 0;
    HexCombatHandler::AttackType attackType = HexCombatHandler::RANGED_ATTACK_TYPE;
    int32_t range = 0;
    uint64_t attackEffectId = 0;
    uint64_t preAttackEffectId = 0;
    uint64_t projectileEffectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    library.addDamageRollHandler(handlers, "ATTACK_DAMAGE", damageRollId);
    HexAbilityLibrary::addAttackTypeHandler(handlers, attackType);
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addEffectHandler(handlers, "ATTACK_EFFECT", attackEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_ATTACK_EFFECT", preAttackEffectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    // These follow the order of the constructor's parameters after instanceId. The three effect
    // ids have the same type, so swapping them would compile and show the wrong effects.
    registerKind<TargetAttackAbility>(library, common, attackEffectId, preAttackEffectId, projectileEffectId,
                                      attackType, damageRollId, range);
}
